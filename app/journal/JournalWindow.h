#pragma once

#include "journal/Journal.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>

class JournalSearch;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

// The rows of the journal a filter finds, as the table shows them: read a
// page at a time as the clerk scrolls, so that a journal of many years opens
// at once. The rows of a filter are read on another thread (a filter may
// read every row); the table shows the rows it has until they come.
class JournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    JournalModel(std::function<Journal&()> journal, QObject* parent);
    ~JournalModel() override;

    // Reads the first page again (after a print, with another filter): at
    // once without a filter (the newest rows), else on the other thread.
    void reload(const QString& filter);
    // Reads the first page at once, whatever the filter.
    void reloadNow(const QString& filter);
    // A filter's first page is being read.
    bool loading() const { return m_loading; }
    // The filter of the rows shown.
    const QString& filter() const { return m_filter; }
    const JournalEntry& entryAt(int row) const { return m_rows[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    enum Column { Time, Kind, Designation, Subject, Officer, State, ColumnCount };
    static constexpr int kPage = 500;

Q_SIGNALS:
    // Reading on the other thread failed; the rows shown stay.
    void failed(const QString& error);

private:
    void take(quint64 ticket, const QList<JournalEntry>& rows, const QString& error);
    void showFirstPage(const QString& filter, QList<JournalEntry> rows);
    void appendPage(const QList<JournalEntry>& rows);
    JournalSearch& search();

    std::function<Journal&()> m_journal;
    JournalSearch* m_search = nullptr;
    QList<JournalEntry> m_rows;
    QString m_filter;
    bool m_more = false;
    // The one answer awaited (0: none); any other is of an older request.
    quint64 m_ticket = 0;
    bool m_loading = false;  // a first page, of m_loadingFilter
    bool m_fetching = false; // a further page
    QString m_loadingFilter;
};

// "Deník vydaných čísel": every designation issued, newest first; the
// selected entries can be printed again under their own designations and
// the table exported for a spreadsheet. It does not block the main window,
// where the clerk marks the labels a reprint goes to.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    // `reprint` prints the entries again; it returns false when it printed
    // nothing. `remarks` says what the clerk should know of the journal
    // (an older one set aside, numbers it has no record of).
    TForm6(QWidget* parent, std::function<Journal&()> journal,
           std::function<bool(const QList<JournalEntry>&)> reprint, std::function<QStringList()> remarks);

    // Reads the journal again, keeping the filter.
    void reload();
    QList<JournalEntry> selectedEntries() const;

public Q_SLOTS:
    void Button1Click(); // Znovu vytisknout
    void Button2Click(); // Exportovat CSV
    void Button3Click(); // Zavřít
    void Edit1Change();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyPendingFilter();

    std::function<Journal&()> m_journal;
    std::function<bool(const QList<JournalEntry>&)> m_reprint;
    std::function<QStringList()> m_remarks;
    QLabel* Label2 = nullptr; // the remarks
    JournalModel* m_model = nullptr;
    QTableView* Grid1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QTimer* m_filterDelay = nullptr;
};
