#pragma once

#include "base/AppError.h"
#include "base/ClauseKind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <map>
#include <optional>

class Setting;
class SettingsStore;

// One row of the journal: one designation issued (or printed again).
struct JournalEntry {
    enum class State {
        Printing,    // issued, the job has not ended yet
        Printed,     // issued and handed to the printer
        NotPrinted,  // the job failed and the number went back to its counter
        Interrupted, // issued, but the program ended before the job did
        Reprinted,   // a number printed again under its own designation
        Reprinting,  // printed again, the job has not ended yet
    };

    qint64 id = 0;
    QDateTime time; // local time, to the second
    ClauseKind kind = ClauseKind::CopyVerification;
    QString designation;
    QString book;     // "0" for none, else "1" to "10"
    QString bookText; // the book's designation when the number was issued
    int number = 0;
    int year = 0;
    int position = 0;
    QString officer;
    QString applicant;      // the applicant line of a legalization, else empty
    QString documentNumber; // the identity document of a legalization, else empty
    QJsonObject particulars;
    QString counter;       // "section/key" of the order-number counter used
    int counterBefore = 0; // what the counter held before the batch
    int counterAfter = 0;  // what the batch stored in it
    State state = State::Printing;
    qint64 reprintOf = 0; // for a reprint, the row printed again
    // What the journal shows as the applicant or the document (journalSubject()
    // of the particulars, kept with the row when it is added).
    QString subject;
};

// "vidimace", "legalizace", ...: the word a clerk reads in the journal.
QString journalKindWord(ClauseKind kind);
QString journalStateWord(JournalEntry::State state);

// A journal that cannot be used, with what is wrong in the clerk's words.
class JournalError : public AppError {
public:
    enum class Problem {
        Damaged,  // not a journal any more: can only be set aside
        Busy,     // locked by another program, and waiting was given up
        Unusable, // cannot be opened, read or written (a full disk, no rights)
    };
    JournalError(Problem problem, QString message) : AppError(std::move(message)), m_problem(problem) {}
    Problem problem() const { return m_problem; }

private:
    Problem m_problem;
};

// The journal of issued order numbers: an SQLite database in the data
// directory, written ahead of the counters in the settings file so that
// every number the file has given out has its row. Rows whose batch never
// reached the file are removed when the journal is opened; rows whose job
// never ended are marked interrupted then. Errors throw JournalError.
class Journal {
public:
    // Called while another program keeps the journal locked, with what
    // waits for it; true to try again (after a short wait), false to give up.
    // Called once more with an empty text when the wait is over.
    using BusyWait = std::function<bool(const QString& waiting)>;

    // Opens (or creates, readable by its owner only) the database and checks
    // that it is whole; removes rows older than `keepYears` years (0 keeps
    // everything). The settings are read to settle rows left by a program
    // that ended mid-print. Without `wait`, a locked journal is waited for
    // up to ten seconds.
    Journal(const QString& path, int keepYears, SettingsStore& settings, BusyWait wait = {});
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const QString& path() const { return m_path; }

    // Adds the rows in one transaction; their ids are set.
    void add(QList<JournalEntry>& entries);
    void setState(const QList<qint64>& ids, JournalEntry::State state);
    // Removes rows still printing whose numbers never reached the counters.
    void removePrinting(const QList<qint64>& ids);

    // What the journal knows of a number of a sequence and year. It vouches
    // that a number was not issued only where it covers the time: between
    // the lowest and the highest number it holds for the year, or in a year
    // after every one it holds (a new year begins its numbers again).
    enum class Knowledge { Issued, NotIssued, Unknown };
    struct Earlier {
        Knowledge knowledge = Knowledge::Unknown;
        std::optional<JournalEntry> entry; // the latest issue, when known
        bool newYear = false;
    };
    Earlier earlierIssue(const QString& counter, int number, int year) const;
    // The first number from `from` on that the journal holds as never issued.
    int nextUnissued(const QString& counter, int year, int from) const;

    // Numbers a counter has given out that the journal holds no row of: the
    // counter stands above the highest number of its sequence's latest year.
    struct Gap {
        QString counter;
        QString bookText;
        int year = 0;
        int from = 0;
        int to = 0;
    };
    QList<Gap> gaps(const SettingsStore& settings) const;

    // What the journal says of itself: an older journal set aside, say.
    QStringList notes() const;
    void addNote(const QString& text);

    // Renames a damaged journal (and its companion files) beside itself with
    // the date and time, so a new one can begin; nothing is deleted. Returns
    // the new name.
    static QString setAside(const QString& path);

    // The rows a filter finds, newest first, without the particulars (entry()
    // has them). The filter is part of the designation, the applicant, the
    // document number, the officer or the date and time as shown
    // ("11.12.2026 10:15", also "1.3.2026"), in any letter case; an empty
    // one finds every row. A limit of -1 reads to the end.
    QList<JournalEntry> entries(const QString& filter = QString(), int offset = 0, int limit = -1) const;
    std::optional<JournalEntry> entry(qint64 id) const;
    // The same through a connection of the caller's own (another thread's)
    // to the journal at `path`, opened and already checked by a Journal.
    static QList<JournalEntry> entries(const QString& connection, const QString& path, const QString& filter,
                                       int offset, int limit);

    // The file that records the journal as this program last left it whole.
    static QString checkedStampPath(const QString& path);

private:
    static void close(const QString& connection);
    void open(SettingsStore& settings);
    void checkWhole();
    void indexSearch();
    void upgrade(SettingsStore& settings);
    void settle(SettingsStore& settings);
    void removeOlderThan(int years);
    QList<JournalEntry> select(const QString& where, const QVariantList& values, bool whole = true) const;
    // The statement of this connection with that text, prepared at its first
    // use and kept until the connection closes: a print asks the same few
    // questions for every number, and preparing costs more than answering.
    // Its user calls finish() when done, so that no read stays open.
    QSqlQuery& statement(const QString& sql, bool write = false) const;
    // Runs `work`, again while another program keeps the journal locked and
    // the wait is not given up.
    template <typename F> auto retrying(const QString& waiting, F&& work) const;

    QString m_path;
    QString m_connection;
    BusyWait m_wait;
    mutable bool m_retrying = false;
    bool m_opened = false;
    mutable bool m_damageSeen = false;
    // A map: a statement in use stays where it is while others are added.
    mutable std::map<QString, QSqlQuery> m_statements;
};

// The journal as CSV for a Czech spreadsheet: UTF-8 with a byte-order mark,
// semicolons, CR LF, fields quoted where they need it; a field that a
// spreadsheet would take for a formula begins with an apostrophe.
QByteArray journalCsv(const QList<JournalEntry>& entries);
// The counter of an issued number as the journal names it, "section/key".
QString journalCounterName(const Setting& counter);
// The date and time as the journal shows them: "11.12.2026 10:15".
QString journalTime(const QDateTime& time);
// The applicant or the document of a row, from its particulars.
QString journalSubject(const JournalEntry& entry);

// The question before numbers are printed again: "Číslo 2/2026 již bylo
// vydáno 11.12.2026 v 10:15 (vidimace). Vytisknout je znovu?"; when and for
// what only where the journal knows it (`journal` may be null).
struct IssuedNumber;
QString reissueQuestion(const QList<IssuedNumber>& numbers, const Journal* journal);

// What the journal window says above the rows: the notes of the journal and
// the numbers it holds no record of.
QStringList journalRemarks(const Journal& journal, const SettingsStore& settings);
