/*
 * Shows the journal in a table and lets the clerk reprint or export what a filter finds.
 * JournalModel holds the rows shown and reads them a page of kPage rows at a time. With no filter
 * it reads directly on the calling thread. With a filter it asks a JournalSearch on another thread
 * and accepts only the answer whose ticket it is waiting for. TForm6 holds the filter field, the
 * remarks label, the table and the commands. Typing reloads the model only after a 150 ms pause,
 * and each command first reads any filter still pending, so it acts on the text the clerk typed.
 */
#include "app/journal/JournalWindow.h"

#include "app/widgets/FormBuilder.h"
#include "app/widgets/Messages.h"
#include "base/DurableFile.h"
#include "journal/JournalSearch.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

JournalModel::JournalModel(std::function<Journal&()> journal, QObject* parent)
    : QAbstractTableModel(parent), m_journal(std::move(journal)) {}

// Its thread ends (after the read under way, if any) before the model goes.
JournalModel::~JournalModel() = default;

// The search is created on the first filtered read. The model is its parent and owns it. Its found
// signal feeds take, so every answer from the other thread comes through the ticket check.
JournalSearch& JournalModel::search() {
    if (!m_search) {
        m_search = new JournalSearch(m_journal().path(), this);
        connect(m_search, &JournalSearch::found, this, &JournalModel::take);
    }
    return *m_search;
}

// A filter of only spaces counts as no filter and is read at once. Otherwise the rows shown stay
// until take receives the answer.
void JournalModel::reload(const QString& filter) {
    // The newest rows come by the key, at once.
    if (filter.trimmed().isEmpty()) {
        reloadNow(filter);
        return;
    }
    m_journal(); // opened and checked here, before the other thread reads it
    // The new ticket replaces any earlier one, so take drops an answer to an earlier filter or
    // page that arrives later.
    m_ticket = search().find(filter, 0, kPage);
    m_loading = true;
    // Clearing m_fetching lets a page already requested be superseded rather than block
    // canFetchMore.
    m_fetching = false;
    m_loadingFilter = filter;
}

// If entries throws, it does so before any member changes, so the model keeps its rows and the
// exception reaches the caller.
void JournalModel::reloadNow(const QString& filter) {
    QList<JournalEntry> rows = m_journal().entries(filter, 0, kPage);
    m_ticket = 0; // what the other thread still reads is out of date
    m_loading = m_fetching = false;
    showFirstPage(filter, std::move(rows));
}

// m_more is true only when the page came back full. For example, 500 rows gives true and 499 gives
// false. A full last page costs one more read, which returns nothing and then clears m_more.
void JournalModel::showFirstPage(const QString& filter, QList<JournalEntry> rows) {
    beginResetModel();
    m_filter = filter;
    m_more = rows.size() == kPage;
    m_rows = std::move(rows);
    endResetModel();
}

// m_more is set before the early return, so an empty page ends further fetching.
void JournalModel::appendPage(const QList<JournalEntry>& rows) {
    m_more = rows.size() == kPage;
    if (rows.isEmpty())
        return;
    // The new rows follow the existing ones. With 500 rows held and 500 arriving, rows 500 to 999
    // are inserted.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows << rows;
    endInsertRows();
}

void JournalModel::take(quint64 ticket, const QList<JournalEntry>& rows, const QString& error) {
    // Zero means no answer is awaited, so an answer carrying ticket 0 is never taken.
    if (ticket == 0 || ticket != m_ticket)
        return; // an answer to an older filter
    // m_loading tells a first page, which replaces the table, from a further page, which is
    // appended.
    const bool first = m_loading;
    m_ticket = 0;
    m_loading = m_fetching = false;
    if (!error.isEmpty()) {
        // m_more stays false until the next reload, so the view stops asking for pages after a
        // failed read.
        m_more = false; // the table stays as it is
        emit failed(error);
        return;
    }
    if (first)
        showFirstPage(m_loadingFilter, rows);
    else
        appendPage(rows);
}

// Only the top level has rows. The view may call this repeatedly, so a read already in flight
// makes it answer false and no second request is queued.
bool JournalModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_more && !m_loading && !m_fetching;
}

// The offset is the number of rows already held. A filtered page goes to the other thread and
// m_fetching blocks further fetches until take clears it. An unfiltered page is read and appended
// here.
void JournalModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    if (!m_filter.trimmed().isEmpty()) {
        m_ticket = search().find(m_filter, int(m_rows.size()), kPage);
        m_fetching = true;
        return;
    }
    QList<JournalEntry> rows;
    try {
        rows = m_journal().entries(m_filter, int(m_rows.size()), kPage);
    } catch (const std::exception&) {
        m_more = false; // the table stays as it is; the next reload reports the error
        return;
    }
    appendPage(rows);
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    // Only display text is served. A row beyond the rows held gives an empty value.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    const JournalEntry& e = entryAt(index.row());
    switch (index.column()) {
    case Time:
        return journalTime(e.time);
    case Kind:
        return journalKindWord(e.kind);
    case Designation:
        return e.designation;
    case Subject:
        // An entry with no stored subject gets one composed by journalSubject.
        return e.subject.isEmpty() ? journalSubject(e) : e.subject;
    case Officer:
        return e.officer;
    case State:
        return journalStateWord(e.state);
    default:
        return {};
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and any role other than display are left to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The captions follow the order of the Column enum. A section outside 0 to ColumnCount-1 gets
    // an empty value.
    static const char* const captions[] = {"Datum a čas",          "Druh",      "Označení",
                                           "Žadatel nebo listina", "Ověřující", "Stav"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}

TForm6::TForm6(QWidget* parent, std::function<Journal&()> journal,
               std::function<bool(const QList<JournalEntry>&)> reprint, std::function<QStringList()> remarks)
    : QDialog(parent), m_journal(std::move(journal)), m_reprint(std::move(reprint)),
      m_remarks(std::move(remarks)) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Deník vydaných čísel"));
    // The window is not modal, so the main window stays usable while it is open.
    setModal(false);
    resize(760, 460);

    auto* filterLabel = Form::label(this, QStringLiteral("Label1"), QStringLiteral("&Hledat:"));
    Edit1 = Form::edit(
        this, QStringLiteral("Edit1"),
        QStringLiteral("Označení, jméno žadatele nebo ověřujícího, nebo datum (např. 11.12.2026)"));
    filterLabel->setBuddy(Edit1);
    Edit1->setClearButtonEnabled(true);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label2->setStyleSheet(QStringLiteral("QLabel { color: #8a1f11; }"));
    Label2->hide();

    m_model = new JournalModel(m_journal, this);
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setModel(m_model);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets several entries be reprinted together.
    Grid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setAlternatingRowColors(true);
    Grid1->setWordWrap(false);
    Grid1->verticalHeader()->hide();
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 6);
    Grid1->horizontalHeader()->setStretchLastSection(true);
    // The time, the designation and the officer fit whole; the subject takes what is left.
    const QFontMetrics metrics = Grid1->fontMetrics();
    const int pad = 3 * metrics.averageCharWidth();
    // These widths cover the first five columns in Column order. State, the last column, is
    // stretched by the header.
    const int widths[] = {metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + pad,
                          metrics.horizontalAdvance(QStringLiteral("legalizace")) + pad,
                          metrics.horizontalAdvance(QStringLiteral("A/000000/0000")) + pad, 200,
                          metrics.horizontalAdvance(QStringLiteral("Jméno Příjmení")) + pad};
    for (int c = 0; c < int(std::size(widths)); ++c)
        Grid1->setColumnWidth(c, widths[c]);

    Button1 = Form::button(this, QStringLiteral("Button1"), QStringLiteral("Znovu &vytisknout"),
                           QStringLiteral("Vytiskne vybrané záznamy s jejich vlastním označením na štítky "
                                          "označené v hlavním okně; nové číslo nevydá"));
    Button2 = Form::button(this, QStringLiteral("Button2"), QStringLiteral("&Exportovat CSV"),
                           QStringLiteral("Uloží zobrazené záznamy do souboru pro tabulkový procesor"));
    Button3 = Form::button(this, QStringLiteral("Button3"), QStringLiteral("&Zavřít"));
    for (QPushButton* b : {Button1, Button2, Button3})
        Form::showKeysInHint(b);
    // With neither default nor autoDefault set, pressing Enter in the filter field does not
    // trigger Zavřít.
    Button3->setDefault(false);
    Button3->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Label2);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttons);

    // Typing refilters once the clerk pauses, so a long journal never lags a key.
    m_filterDelay = new QTimer(this);
    m_filterDelay->setSingleShot(true);
    // Each keystroke restarts this single-shot timer through Edit1Change, so only a 150 ms pause
    // reloads the model.
    m_filterDelay->setInterval(150);
    connect(m_filterDelay, &QTimer::timeout, this,
            [this] { guarded(this, [this] { m_model->reload(Edit1->text()); }); });
    connect(m_model, &JournalModel::failed, this,
            [this](const QString& error) { showErrorReport(this, error); });
    connect(Edit1, &QLineEdit::textChanged, this, &TForm6::Edit1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm6::Button3Click);
    // A double-click runs the same reprint as the button, on the current selection.
    connect(Grid1, &QTableView::doubleClicked, this, &TForm6::Button1Click);
    setTabOrder(Edit1, Grid1);
    setTabOrder(Grid1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
}

// Every showing reads the journal again with the current filter, so entries printed while the
// window was hidden appear.
void TForm6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    guarded(this, [this] { reload(); });
    Edit1->setFocus();
}

void TForm6::reload() {
    // With no remarks callback, or no remarks, the label is hidden.
    const QStringList remarks = m_remarks ? m_remarks() : QStringList();
    Label2->setText(remarks.join(u'\n'));
    Label2->setVisible(!remarks.isEmpty());
    m_model->reload(Edit1->text());
}

void TForm6::Edit1Change() {
    m_filterDelay->start();
}

// Rows are sorted because selectedRows follows the order of selection. After sorting, the entries
// come in table order, newest first.
QList<JournalEntry> TForm6::selectedEntries() const {
    QList<int> rows;
    for (const QModelIndex& index : Grid1->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QList<JournalEntry> entries;
    for (int r : rows)
        entries << m_model->entryAt(r);
    return entries;
}

void TForm6::Button1Click() {
    guarded(this, [this] {
        // A filter still pending is read before the selection is taken.
        applyPendingFilter();
        QList<JournalEntry> entries = selectedEntries();
        if (entries.isEmpty()) {
            showInfo(this, QStringLiteral("Vyberte v tabulce záznamy, které chcete znovu vytisknout."));
            return;
        }
        // Oldest first, so the labels follow the order of the book.
        std::reverse(entries.begin(), entries.end());
        // The journal is reloaded only when something was printed. The reload also refreshes the
        // remarks.
        if (m_reprint(entries))
            reload();
    });
}

void TForm6::Button2Click() {
    guarded(this, [this] {
        QFileDialog dialog(this, QStringLiteral("Exportovat deník do CSV"));
        dialog.setObjectName(QStringLiteral("SaveDialog1"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters({QStringLiteral("Soubory CSV (*.csv)"), QStringLiteral("Všechny soubory (*)")});
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // The suggested file name carries today's date in ISO form.
        dialog.selectFile(QStringLiteral("denik-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate)));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString path = dialog.selectedFiles().first();
        // Applying the pending filter before reading m_model->filter() means the export uses the
        // filter the clerk typed.
        applyPendingFilter();
        // Every row the filter finds, not only those read into the table so far.
        DurableFile::replace(path, journalCsv(m_journal().entries(m_model->filter())));
    });
}

void TForm6::applyPendingFilter() {
    // A filter still waiting for the pause, or still being read, is applied
    // first: a command works on what the clerk typed.
    if (m_filterDelay->isActive() || m_model->loading()) {
        m_filterDelay->stop();
        m_model->reloadNow(Edit1->text());
    }
}

void TForm6::Button3Click() {
    close();
}
