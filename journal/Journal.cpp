#include "journal/Journal.h"

#include "base/AppError.h"
#include "base/DurableFile.h"
#include "clauses/Numbering.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr auto kTimeFormat = "yyyy-MM-ddTHH:mm:ss";

const char* stateCode(JournalEntry::State state) {
    switch (state) {
    case JournalEntry::State::Printing:
        return "tiskne";
    case JournalEntry::State::Printed:
        return "vytisteno";
    case JournalEntry::State::NotPrinted:
        return "nevytisteno";
    case JournalEntry::State::Interrupted:
        return "preruseno";
    case JournalEntry::State::Reprinted:
        return "dotisk";
    case JournalEntry::State::Reprinting:
        return "dotiskuje";
    }
    return "tiskne";
}

JournalEntry::State stateOfCode(const QString& code) {
    for (auto s :
         {JournalEntry::State::Printing, JournalEntry::State::Printed, JournalEntry::State::NotPrinted,
          JournalEntry::State::Interrupted, JournalEntry::State::Reprinted, JournalEntry::State::Reprinting})
        if (code == QLatin1String(stateCode(s)))
            return s;
    return JournalEntry::State::Interrupted;
}

const char* kindCode(ClauseKind kind) {
    switch (kind) {
    case ClauseKind::CopyVerification:
        return "vidimace";
    case ClauseKind::Legalization:
        return "legalizace";
    case ClauseKind::Intention:
        return "zamer";
    case ClauseKind::Approval:
        return "schvaleni";
    }
    return "vidimace";
}

ClauseKind kindOfCode(const QString& code) {
    for (ClauseKind k : kClauseKinds)
        if (code == QLatin1String(kindCode(k)))
            return k;
    return ClauseKind::CopyVerification;
}

// SQLite stores a null QString as NULL; the columns hold text, empty or not.
QString notNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// The states of a row whose number was given out (a reprint's number was,
// before it).
const QString kIssuedStates = QStringLiteral("('tiskne','vytisteno','preruseno','dotisk','dotiskuje')");
// The states of a job that has not ended.
const QString kPrintingStates = QStringLiteral("('tiskne','dotiskuje')");

// What a filter looks through, in lower case: the designation, the
// applicant, the document number, the officer and the time as shown.
QString searchText(const JournalEntry& e) {
    return QStringList{e.designation, e.applicant,         e.documentNumber,
                       e.officer,     journalTime(e.time), e.time.toString(QStringLiteral("d.M.yyyy H:mm"))}
        .join(u'\n')
        .toLower();
}

// The columns of a whole row, and of a row as the journal window lists it
// (without the particulars, which only a reprint reads).
const char* kColumns =
    "id, cas, druh, oznaceni, kniha, cislo, rok, pozice, overujici, zadatel, doklad, udaje, "
    "citac, citac_pred, citac_po, stav, puvodni, popis, kniha_text";
const char* kListedColumns =
    "id, cas, druh, oznaceni, kniha, cislo, rok, pozice, overujici, zadatel, doklad, '', "
    "citac, citac_pred, citac_po, stav, puvodni, popis, kniha_text";

// "yyyy-MM-ddTHH:mm:ss", read without the cost of a general date parser
// (a long journal is listed at once).
QDateTime timeOf(const QString& text) {
    if (text.size() != 19)
        return QDateTime::fromString(text, QLatin1String(kTimeFormat));
    auto n = [&text](int from, int length) { return QStringView(text).mid(from, length).toInt(); };
    return QDateTime(QDate(n(0, 4), n(5, 2), n(8, 2)), QTime(n(11, 2), n(14, 2), n(17, 2)));
}

JournalEntry entryOf(const QSqlQuery& q) {
    JournalEntry e;
    e.id = q.value(0).toLongLong();
    e.time = timeOf(q.value(1).toString());
    e.kind = kindOfCode(q.value(2).toString());
    e.designation = q.value(3).toString();
    e.book = q.value(4).toString();
    e.number = q.value(5).toInt();
    e.year = q.value(6).toInt();
    e.position = q.value(7).toInt();
    e.officer = q.value(8).toString();
    e.applicant = q.value(9).toString();
    e.documentNumber = q.value(10).toString();
    const QString particulars = q.value(11).toString();
    if (!particulars.isEmpty())
        e.particulars = QJsonDocument::fromJson(particulars.toUtf8()).object();
    e.counter = q.value(12).toString();
    e.counterBefore = q.value(13).toInt();
    e.counterAfter = q.value(14).toInt();
    e.state = stateOfCode(q.value(15).toString());
    e.reprintOf = q.value(16).toLongLong();
    e.subject = q.value(17).toString();
    e.bookText = q.value(18).toString();
    return e;
}

// The counter named "section/key" as the settings hold it now.
std::optional<int> counterValue(const SettingsStore& settings, const QString& counter) {
    const qsizetype slash = counter.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const Setting key(counter.left(slash), counter.mid(slash + 1), QStringLiteral("1"), ValueKind::Integer);
    try {
        return key.integer(settings);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

QString journalKindWord(ClauseKind kind) {
    switch (kind) {
    case ClauseKind::CopyVerification:
        return QStringLiteral("vidimace");
    case ClauseKind::Legalization:
        return QStringLiteral("legalizace");
    case ClauseKind::Intention:
        return QStringLiteral("záměr");
    case ClauseKind::Approval:
        return QStringLiteral("schválení");
    }
    return {};
}

QString journalStateWord(JournalEntry::State state) {
    switch (state) {
    case JournalEntry::State::Printing:
        return QStringLiteral("tiskne se");
    case JournalEntry::State::Printed:
        return QStringLiteral("vytištěno");
    case JournalEntry::State::NotPrinted:
        return QStringLiteral("nevytištěno, číslo vráceno");
    case JournalEntry::State::Interrupted:
        return QStringLiteral("tisk přerušen");
    case JournalEntry::State::Reprinted:
        return QStringLiteral("vytištěno znovu");
    case JournalEntry::State::Reprinting:
        return QStringLiteral("tiskne se znovu");
    }
    return {};
}

QString journalTime(const QDateTime& time) {
    return time.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString journalSubject(const JournalEntry& e) {
    if (e.kind == ClauseKind::Legalization) {
        if (e.documentNumber.isEmpty())
            return e.applicant;
        return e.applicant + QStringLiteral(", doklad ") + e.documentNumber;
    }
    const int pages = e.particulars.value(QStringLiteral("outputPages")).toInt();
    const bool transcript = e.particulars.value(QStringLiteral("form")).toInt() == 0;
    // In the words of the clause itself.
    return (transcript ? QStringLiteral("opis") : QStringLiteral("kopie")) +
           QStringLiteral(", obsahující %1 stran").arg(pages);
}

QString journalCounterName(const Setting& counter) {
    // Key names ignore case; the journal compares them as one spelling.
    return counter.section().toLower() + u'/' + counter.key().toLower();
}

namespace {

// The file as the clerk reads it in a message.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// What tells the journal file as it is now from any change to it: its size,
// the times of its change and making, and SQLite's header (page count,
// change counter, schema cookie). Empty when it cannot be read.
QByteArray fileStamp(const QString& path) {
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    if (header.size() != 100)
        return {};
    const QDateTime born = info.birthTime();
    return QByteArray::number(info.size()) + ' ' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
           QByteArray::number(born.isValid() ? born.toMSecsSinceEpoch() : 0) + ' ' + header.toHex() + '\n';
}

// SQLite's own words say what failed; the driver's add nothing.
QString reasonOf(const QSqlError& error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

int sqliteCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1; // the primary code of an extended one
}

constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

[[noreturn]] void damaged(const QString& path, const QString& what) {
    throw JournalError(JournalError::Problem::Damaged,
                       QStringLiteral("Deník vydaných čísel %1 je poškozen: %2.").arg(shown(path), what));
}

enum class Access { Open, Read, Write };

// Raises the error of a failed statement: a damaged file, a lock held by
// another program, or a failure of the kind of access that failed.
[[noreturn]] void fail(const QString& path, const QSqlError& error, Access access) {
    const int code = sqliteCode(error);
    if (code == kSqliteNotADatabase)
        damaged(path, QStringLiteral("soubor není databáze deníku"));
    if (code == kSqliteCorrupt)
        damaged(path, QStringLiteral("databáze je porušená (") + reasonOf(error) + u')');
    if (code == kSqliteBusy || code == kSqliteLocked)
        throw JournalError(JournalError::Problem::Busy,
                           QStringLiteral("Deník vydaných čísel %1 používá jiný program.").arg(shown(path)));
    // Whatever the statement, these say that a write was refused.
    if (code == kSqliteFull || code == kSqliteReadOnly)
        access = Access::Write;
    QString message;
    switch (access) {
    case Access::Open:
        message = QStringLiteral("Deník vydaných čísel %1 nelze otevřít").arg(shown(path));
        break;
    case Access::Read:
        message = QStringLiteral("Deník vydaných čísel %1 nelze přečíst").arg(shown(path));
        break;
    case Access::Write:
        message = DurableFile::unableToWrite(path);
        break;
    }
    throw JournalError(JournalError::Problem::Unusable,
                       message + QStringLiteral(" (") + reasonOf(error) + u')');
}

void exec(QSqlQuery& q, const QString& path, Access access) {
    if (!q.exec())
        fail(path, q.lastError(), access);
}

void exec(QSqlDatabase& db, const QString& sql, const QString& path, Access access) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(path, q.lastError(), access);
}

// Runs the statements of `work` as one transaction: all of them or none.
template <typename F> void inTransaction(const QString& connection, const QString& path, F&& work) {
    QSqlDatabase db = QSqlDatabase::database(connection);
    if (!db.transaction())
        fail(path, db.lastError(), Access::Write);
    try {
        work(db);
        if (!db.commit())
            fail(path, db.lastError(), Access::Write);
    } catch (...) {
        db.rollback();
        throw;
    }
}

// Runs a prepared, bound query and reads its rows.
QList<JournalEntry> entriesFrom(QSqlQuery& q, const QString& path) {
    if (!q.exec())
        fail(path, q.lastError(), Access::Read);
    QList<JournalEntry> result;
    while (q.next())
        result << entryOf(q);
    if (q.lastError().isValid())
        fail(path, q.lastError(), Access::Read);
    return result;
}

// Resets a kept statement when its use ends, however it ends: a read left
// open would hold the write-ahead log back and outlive the transaction.
struct Finishing {
    QSqlQuery& q;
    ~Finishing() { q.finish(); }
};

// One statement run once for every id, in one transaction.
void forEachId(const QString& connection, const QString& path, QSqlQuery& q, const QList<qint64>& ids,
               const QVariant& first = {}) {
    if (ids.isEmpty())
        return;
    inTransaction(connection, path, [&](QSqlDatabase&) {
        const Finishing done{q};
        for (qint64 id : ids) {
            if (first.isValid())
                q.addBindValue(first);
            q.addBindValue(id);
            exec(q, path, Access::Write);
        }
    });
}

// How long SQLite itself waits for a lock before the journal asks whether to go on.
constexpr int kBusyStepMs = 250;
constexpr int kDefaultBusySteps = 40;

} // namespace

QSqlQuery& Journal::statement(const QString& sql, bool write) const {
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(m_path, q.lastError(), write ? Access::Write : Access::Read);
        found = m_statements.emplace(sql, q).first;
    }
    return found->second;
}

void Journal::close(const QString& connection) {
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

template <typename F> auto Journal::retrying(const QString& waiting, F&& work) const {
    // Only the outermost call waits: the whole of it is tried again.
    if (m_retrying)
        return work();
    struct Depth {
        bool& flag;
        explicit Depth(bool& f) : flag(f) { flag = true; }
        ~Depth() { flag = false; }
    } depth(m_retrying);
    int steps = 0;
    bool waited = false;
    for (;;) {
        try {
            auto result = work();
            if (waited && m_wait)
                m_wait(QString());
            return result;
        } catch (const JournalError& e) {
            if (e.problem() == JournalError::Problem::Damaged)
                m_damageSeen = true;
            if (e.problem() != JournalError::Problem::Busy)
                throw;
            waited = true;
            const bool goOn = m_wait ? m_wait(e.message() + u'\n' + waiting) : ++steps < kDefaultBusySteps;
            if (!goOn) {
                if (m_wait)
                    m_wait(QString());
                throw;
            }
        }
    }
}

Journal::Journal(const QString& path, int keepYears, SettingsStore& settings, BusyWait wait)
    : m_path(path), m_wait(std::move(wait)) {
    static QAtomicInteger<int> serial;
    m_connection = QStringLiteral("journal-%1").arg(serial.fetchAndAddRelaxed(1));
    try {
        retrying(QStringLiteral("Otevření deníku čeká."), [&] {
            open(settings);
            settle(settings);
            if (keepYears > 0)
                removeOlderThan(keepYears);
            return 0;
        });
    } catch (...) {
        m_statements.clear();
        close(m_connection);
        throw;
    }
    m_opened = true;
}

Journal::~Journal() {
    // The kept statements go first: a connection closes only without them.
    m_statements.clear();
    close(m_connection);
    // Closed by its last connection, the journal is one file again; what it
    // is now is what the next opening need not check again. A journal found
    // damaged meanwhile is checked whole next time.
    const QString stampPath = checkedStampPath(m_path);
    if (m_damageSeen || !m_opened) {
        if (m_damageSeen)
            QFile::remove(stampPath);
        return;
    }
    if (QFileInfo::exists(m_path + QStringLiteral("-wal")))
        return; // another connection still has it open
    const QByteArray stamp = fileStamp(m_path);
    QFile file(stampPath);
    if (stamp.isEmpty() ||
        !file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(stamp) != stamp.size())
        file.remove(); // without it, the next opening checks the whole file
}

QString Journal::checkedStampPath(const QString& path) {
    return path + QStringLiteral("-kontrola");
}

void Journal::open(SettingsStore& settings) {
    // The journal holds applicants' names and document numbers: it is made
    // readable by its owner only before anything is put in it, and SQLite
    // gives its companion files the same permissions.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile())
        damaged(m_path, QStringLiteral("na jeho místě je složka nebo jiný než obyčejný soubor"));
    if (!info.exists()) {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly) && !QFileInfo::exists(m_path))
            throw JournalError(JournalError::Problem::Unusable, DurableFile::unableToWrite(m_path));
    } else if (QFile::permissions(m_path) & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) {
        QFile::setPermissions(m_path, ownerOnly);
    }

    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyStepMs));
    }
    if (!db.isOpen() && !db.open())
        fail(m_path, db.lastError(), Access::Open);
    // Every commit is on the disk before the counters that rely on it are written.
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"), m_path, Access::Open);
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"), m_path, Access::Open);
    checkWhole();
    exec(db,
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS vydana ("
             "id INTEGER PRIMARY KEY, cas TEXT NOT NULL, druh TEXT NOT NULL, oznaceni TEXT NOT NULL, "
             "kniha TEXT NOT NULL, cislo INTEGER NOT NULL, rok INTEGER NOT NULL, "
             "pozice INTEGER NOT NULL, overujici TEXT NOT NULL, zadatel TEXT NOT NULL, "
             "doklad TEXT NOT NULL, udaje TEXT NOT NULL, citac TEXT NOT NULL, "
             "citac_pred INTEGER NOT NULL, citac_po INTEGER NOT NULL, stav TEXT NOT NULL, "
             "puvodni INTEGER NOT NULL DEFAULT 0, popis TEXT NOT NULL DEFAULT '', "
             "hledani TEXT NOT NULL DEFAULT '')"),
         m_path, Access::Open);
    exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS vydana_cislo ON vydana (citac, rok, cislo)"), m_path,
         Access::Open);
    exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS vydana_cas ON vydana (cas)"), m_path, Access::Open);
    exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS vydana_stav ON vydana (stav)"), m_path, Access::Open);
    exec(db,
         QStringLiteral("CREATE TABLE IF NOT EXISTS poznamky (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"),
         m_path, Access::Open);
    upgrade(settings);
    indexSearch();
}

namespace {

// The index a filter of three letters or more is answered from: every
// three-letter piece of the searched text, kept by triggers as rows come
// and go (also when another version of the program writes them).
struct SearchTrigger {
    const char* name;
    const char* body;
};
const SearchTrigger kSearchTriggers[] = {
    {"vydana_hledani_vlozeni",
     "AFTER INSERT ON vydana BEGIN "
     "INSERT INTO vydana_hledani (rowid, hledani) VALUES (new.id, new.hledani); END"},
    {"vydana_hledani_smazani",
     "AFTER DELETE ON vydana BEGIN INSERT INTO vydana_hledani (vydana_hledani, rowid, hledani) "
     "VALUES ('delete', old.id, old.hledani); END"},
    {"vydana_hledani_zmena",
     "AFTER UPDATE OF hledani ON vydana BEGIN INSERT INTO vydana_hledani (vydana_hledani, rowid, hledani) "
     "VALUES ('delete', old.id, old.hledani); "
     "INSERT INTO vydana_hledani (rowid, hledani) VALUES (new.id, new.hledani); END"},
};

// The parts of the index the file has: the table, and how many triggers.
std::pair<bool, int> searchParts(QSqlDatabase& db, const QString& path, Access access) {
    QStringList names{QStringLiteral("'vydana_hledani'")};
    for (const SearchTrigger& t : kSearchTriggers)
        names << u'\'' + QLatin1String(t.name) + u'\'';
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT type FROM sqlite_master WHERE name IN (%1)").arg(names.join(u','))))
        fail(path, q.lastError(), access);
    std::pair<bool, int> parts{false, 0};
    while (q.next())
        q.value(0).toString() == u"table" ? void(parts.first = true) : void(++parts.second);
    return parts;
}

void dropSearchTriggers(QSqlDatabase& db, const QString& path) {
    for (const SearchTrigger& t : kSearchTriggers)
        exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t.name)), path, Access::Write);
}

// The index with all its triggers: only then does it hold every row.
bool hasSearchIndex(QSqlDatabase& db, const QString& path) {
    const auto [table, triggers] = searchParts(db, path, Access::Read);
    return table && triggers == int(std::size(kSearchTriggers));
}

} // namespace

void Journal::indexSearch() {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    const auto [table, triggers] = searchParts(db, m_path, Access::Open);
    if (table) {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT rowid FROM vydana_hledani LIMIT 0"))) {
            // Made by an SQLite with full-text search, opened by one without:
            // its triggers would refuse every new row, so they go, and the
            // filter reads the rows themselves. An SQLite with it rebuilds
            // the index.
            if (sqliteCode(probe.lastError()) != 1)
                fail(m_path, probe.lastError(), Access::Open);
            inTransaction(m_connection, m_path, [&](QSqlDatabase& db) { dropSearchTriggers(db, m_path); });
            return;
        }
        if (triggers == int(std::size(kSearchTriggers)))
            return;
    }
    // A journal of an earlier version (or one whose triggers went): the
    // index is built from the rows, which stay as they are.
    try {
        inTransaction(m_connection, m_path, [&](QSqlDatabase& db) {
            exec(db,
                 QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS vydana_hledani USING fts5(hledani, "
                                "content='vydana', content_rowid='id', tokenize='trigram', detail='none')"),
                 m_path, Access::Write);
            dropSearchTriggers(db, m_path);
            for (const SearchTrigger& t : kSearchTriggers)
                exec(db,
                     QStringLiteral("CREATE TRIGGER %1 %2").arg(QLatin1String(t.name), QLatin1String(t.body)),
                     m_path, Access::Write);
            exec(db, QStringLiteral("INSERT INTO vydana_hledani (vydana_hledani) VALUES ('rebuild')"), m_path,
                 Access::Write);
        });
    } catch (const JournalError& e) {
        // Without full-text search in this SQLite, or without room for the
        // index, the filter reads the rows; the journal itself is whole.
        if (e.problem() != JournalError::Problem::Unusable)
            throw;
    }
}

void Journal::checkWhole() {
    // A damaged page shows only when it is read; a check at opening finds it
    // before a print relies on the journal. It reads the whole file, so it is
    // left out when the file is exactly as this program left it, whole, when
    // it last closed it: no other program, no crash and no cut-short copy
    // has changed it since (its size, times and header say so).
    // (A write-ahead log with something in it is one a program left open.)
    if (QFileInfo(m_path + QStringLiteral("-wal")).size() == 0) {
        const QByteArray stamp = fileStamp(m_path);
        QFile recorded(checkedStampPath(m_path));
        if (!stamp.isEmpty() && recorded.open(QIODevice::ReadOnly) &&
            recorded.read(stamp.size() + 1) == stamp)
            return;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")))
        fail(m_path, q.lastError(), Access::Open);
    if (q.next() && q.value(0).toString() != u"ok")
        damaged(m_path, QStringLiteral("databáze je porušená (") + q.value(0).toString() + u')');
}

void Journal::upgrade(SettingsStore& settings) {
    // Journals of an earlier version lack the book's designation; their rows
    // take the one the settings hold now, the best there is.
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery columns(db);
    if (!columns.exec(QStringLiteral("PRAGMA table_info(vydana)")))
        fail(m_path, columns.lastError(), Access::Open);
    while (columns.next())
        if (columns.value(1).toString() == u"kniha_text")
            return;
    inTransaction(m_connection, m_path, [&](QSqlDatabase& db) {
        exec(db, QStringLiteral("ALTER TABLE vydana ADD COLUMN kniha_text TEXT NOT NULL DEFAULT ''"), m_path,
             Access::Write);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE vydana SET kniha_text = ? WHERE kniha = ?"));
        for (int book = 1; book <= 10; ++book) {
            QString text;
            try {
                text = Key::bookText(QString::number(book)).text(settings);
            } catch (const std::exception&) {
                continue;
            }
            q.addBindValue(text);
            q.addBindValue(QString::number(book));
            exec(q, m_path, Access::Write);
        }
        // The words of the clause, as new rows have them.
        exec(
            db,
            QStringLiteral("UPDATE vydana SET popis = replace(popis, ', počet listů ', ', obsahující ') || ' "
                           "stran' WHERE druh = 'vidimace' AND popis LIKE '%, počet listů %'"),
            m_path, Access::Write);
    });
}

void Journal::settle(SettingsStore& settings) {
    // Rows of a batch still printing: only a program that ended mid-print (or
    // a copy printing right now) leaves them. The counter tells whether the
    // batch reached the settings file: still at its value from before, the
    // numbers were never given out and their rows go; otherwise they were
    // issued and the print is not known to have ended. A batch writes its rows
    // and its counters under the lock of the settings file, so holding that
    // lock here, every batch seen has either stored its counters or not begun.
    const QString printing = QStringLiteral("stav IN %1").arg(kPrintingStates);
    if (select(printing + QStringLiteral(" LIMIT 1"), {}).isEmpty())
        return;
    SettingsStore::Batch locked(settings);
    QList<qint64> gone;
    QList<qint64> interrupted;
    for (const JournalEntry& e : select(printing, {})) {
        const std::optional<int> now = counterValue(settings, e.counter);
        if (now && *now == e.counterBefore && e.counterBefore != e.counterAfter)
            gone << e.id;
        else if (e.time.secsTo(QDateTime::currentDateTime()) > 60)
            interrupted << e.id; // a running copy's batch is younger than a minute
    }
    removePrinting(gone);
    setState(interrupted, JournalEntry::State::Interrupted);
}

void Journal::removePrinting(const QList<qint64>& ids) {
    retrying(QStringLiteral("Zápis do deníku čeká."), [&] {
        if (ids.isEmpty())
            return 0;
        forEachId(
            m_connection, m_path,
            statement(QStringLiteral("DELETE FROM vydana WHERE id = ? AND stav IN %1").arg(kPrintingStates),
                      true),
            ids);
        return 0;
    });
}

void Journal::removeOlderThan(int years) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM vydana WHERE cas < ?"));
    q.addBindValue(QDateTime::currentDateTime().addYears(-years).toString(QLatin1String(kTimeFormat)));
    exec(q, m_path, Access::Write);
}

void Journal::add(QList<JournalEntry>& entries) {
    retrying(QStringLiteral("Tisk čeká na zápis vydaných čísel do deníku."), [&] {
        QList<qint64> ids;
        QSqlQuery& q =
            statement(QStringLiteral("INSERT INTO vydana (cas, druh, oznaceni, kniha, cislo, rok, pozice, "
                                     "overujici, zadatel, doklad, udaje, citac, citac_pred, citac_po, stav, "
                                     "puvodni, popis, hledani, kniha_text) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      true);
        inTransaction(m_connection, m_path, [&](QSqlDatabase&) {
            const Finishing done{q};
            for (const JournalEntry& e : std::as_const(entries)) {
                q.addBindValue(e.time.toString(QLatin1String(kTimeFormat)));
                q.addBindValue(QString::fromLatin1(kindCode(e.kind)));
                q.addBindValue(notNull(e.designation));
                q.addBindValue(notNull(e.book));
                q.addBindValue(e.number);
                q.addBindValue(e.year);
                q.addBindValue(e.position);
                q.addBindValue(notNull(e.officer));
                q.addBindValue(notNull(e.applicant));
                q.addBindValue(notNull(e.documentNumber));
                q.addBindValue(
                    QString::fromUtf8(QJsonDocument(e.particulars).toJson(QJsonDocument::Compact)));
                q.addBindValue(notNull(e.counter));
                q.addBindValue(e.counterBefore);
                q.addBindValue(e.counterAfter);
                q.addBindValue(QString::fromLatin1(stateCode(e.state)));
                q.addBindValue(e.reprintOf);
                q.addBindValue(e.subject.isEmpty() ? journalSubject(e) : e.subject);
                q.addBindValue(searchText(e));
                q.addBindValue(notNull(e.bookText));
                exec(q, m_path, Access::Write);
                ids << q.lastInsertId().toLongLong();
            }
        });
        // Only a transaction that went through gives the rows their ids.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            entries[i].id = ids[i];
            if (entries[i].subject.isEmpty())
                entries[i].subject = journalSubject(entries[i]);
        }
        return 0;
    });
}

void Journal::setState(const QList<qint64>& ids, JournalEntry::State state) {
    retrying(QStringLiteral("Zápis stavu tisku do deníku čeká."), [&] {
        if (ids.isEmpty())
            return 0;
        forEachId(m_connection, m_path,
                  statement(QStringLiteral("UPDATE vydana SET stav = ? WHERE id = ?"), true), ids,
                  QString::fromLatin1(stateCode(state)));
        return 0;
    });
}

QList<JournalEntry> Journal::select(const QString& where, const QVariantList& values, bool whole) const {
    return retrying(QStringLiteral("Čtení deníku čeká."), [&] {
        QSqlQuery& q = statement(QStringLiteral("SELECT %1 FROM vydana WHERE %2")
                                     .arg(QLatin1String(whole ? kColumns : kListedColumns), where));
        const Finishing done{q};
        for (const QVariant& v : values)
            q.addBindValue(v);
        return entriesFrom(q, m_path);
    });
}

Journal::Earlier Journal::earlierIssue(const QString& counter, int number, int year) const {
    Earlier earlier;
    const QList<JournalEntry> same =
        select(QStringLiteral("citac = ? AND rok = ? AND cislo = ? AND stav IN %1 ORDER BY id DESC LIMIT 1")
                   .arg(kIssuedStates),
               {counter, year, number});
    if (!same.isEmpty()) {
        earlier.knowledge = Knowledge::Issued;
        earlier.entry = same.first();
        return earlier;
    }
    return retrying(QStringLiteral("Čtení deníku čeká."), [&] {
        // Each question walks the (counter, year, number) index from one end
        // and stops at the first issued row, so its cost does not grow with
        // the sequence's length.
        const auto first = [&](const QString& order, const QVariantList& values) -> QVariant {
            QSqlQuery& q = statement(
                QStringLiteral("SELECT %1 FROM vydana WHERE citac = ?%2 AND +stav IN %3 ORDER BY %4 LIMIT 1")
                    .arg(order.section(u' ', 0, 0),
                         values.size() > 1 ? QStringLiteral(" AND rok = ?") : QString(), kIssuedStates,
                         order));
            const Finishing done{q};
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (!q.exec())
                fail(m_path, q.lastError(), Access::Read);
            return q.next() ? q.value(0) : QVariant();
        };
        Earlier known = earlier;
        const QVariant latestYear = first(QStringLiteral("rok DESC"), {counter});
        if (latestYear.isNull())
            return known; // nothing known of this sequence
        const QVariant lowest = first(QStringLiteral("cislo ASC"), {counter, year});
        if (!lowest.isNull()) {
            // Between numbers it holds, the journal has seen every issue; above
            // the highest, rows may have been lost (the counter then tells).
            const QVariant highest = first(QStringLiteral("cislo DESC"), {counter, year});
            if (number > lowest.toInt() && number < highest.toInt())
                known.knowledge = Knowledge::NotIssued;
        } else if (year > latestYear.toInt()) {
            known.knowledge = Knowledge::NotIssued;
            known.newYear = true;
        }
        return known;
    });
}

int Journal::nextUnissued(const QString& counter, int year, int from) const {
    return retrying(QStringLiteral("Čtení deníku čeká."), [&] {
        QSqlQuery& q = statement(
            QStringLiteral("SELECT DISTINCT cislo FROM vydana WHERE citac = ? AND rok = ? AND cislo >= ? "
                           "AND stav IN %1 ORDER BY cislo")
                .arg(kIssuedStates));
        const Finishing done{q};
        q.addBindValue(counter);
        q.addBindValue(year);
        q.addBindValue(from);
        if (!q.exec())
            fail(m_path, q.lastError(), Access::Read);
        int next = from;
        while (q.next() && q.value(0).toInt() == next)
            ++next;
        return next;
    });
}

QList<Journal::Gap> Journal::gaps(const SettingsStore& settings) const {
    struct Top {
        QString counter;
        int year;
        int highest;
    };
    const QList<Top> tops = retrying(QStringLiteral("Čtení deníku čeká."), [&] {
        // The highest number of each sequence's latest year. The sequences
        // are stepped through by the index, and each asks it for its latest
        // year and highest number, so that a long journal answers at once.
        QSqlQuery q(QSqlDatabase::database(m_connection));
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral(
                        "WITH RECURSIVE c(citac) AS (SELECT (SELECT MIN(citac) FROM vydana) UNION ALL "
                        "SELECT (SELECT MIN(citac) FROM vydana WHERE citac > c.citac) FROM c "
                        "WHERE c.citac IS NOT NULL), "
                        "y(citac, rok) AS (SELECT citac, (SELECT rok FROM vydana u WHERE u.citac = c.citac "
                        "AND u.stav IN %1 ORDER BY u.rok DESC LIMIT 1) FROM c WHERE citac IS NOT NULL) "
                        "SELECT citac, rok, (SELECT cislo FROM vydana m WHERE m.citac = y.citac AND m.rok = "
                        "y.rok "
                        "AND m.stav IN %1 ORDER BY m.cislo DESC LIMIT 1) FROM y WHERE rok IS NOT NULL "
                        "ORDER BY citac")
                        .arg(kIssuedStates)))
            fail(m_path, q.lastError(), Access::Read);
        QList<Top> found;
        while (q.next())
            found << Top{q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt()};
        return found;
    });
    QList<Gap> result;
    for (const Top& top : tops) {
        const std::optional<int> counter = counterValue(settings, top.counter);
        if (!counter || *counter - 1 <= top.highest)
            continue;
        // The book's designation of the sequence's latest row that has one:
        // read newest first (only for a sequence with numbers missing).
        const QString bookText = retrying(QStringLiteral("Čtení deníku čeká."), [&] {
            QSqlQuery q(QSqlDatabase::database(m_connection));
            q.prepare(QStringLiteral("SELECT kniha_text FROM vydana WHERE +citac = ? AND kniha_text <> '' "
                                     "ORDER BY id DESC LIMIT 1"));
            q.addBindValue(top.counter);
            if (!q.exec())
                fail(m_path, q.lastError(), Access::Read);
            return q.next() ? q.value(0).toString() : QString();
        });
        result << Gap{top.counter, bookText, top.year, top.highest + 1, *counter - 1};
    }
    return result;
}

QStringList Journal::notes() const {
    return retrying(QStringLiteral("Čtení deníku čeká."), [&] {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        if (!q.exec(QStringLiteral("SELECT text FROM poznamky ORDER BY id")))
            fail(m_path, q.lastError(), Access::Read);
        QStringList texts;
        while (q.next())
            texts << q.value(0).toString();
        return texts;
    });
}

void Journal::addNote(const QString& text) {
    retrying(QStringLiteral("Zápis do deníku čeká."), [&] {
        inTransaction(m_connection, m_path, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO poznamky (text) VALUES (?)"));
            q.addBindValue(text);
            exec(q, m_path, Access::Write);
        });
        return 0;
    });
}

QString Journal::setAside(const QString& path) {
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString aside;
    for (int n = 1;; ++n) {
        aside = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("-odlozeny-") + stamp +
                (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) +
                (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
        if (!QFileInfo::exists(aside) || n > 100)
            break;
    }
    if (!QFile::rename(path, aside) && !QDir().rename(path, aside))
        throw JournalError(
            JournalError::Problem::Unusable,
            QStringLiteral("Poškozený deník %1 nelze přejmenovat na %2.").arg(shown(path), shown(aside)));
    // Its companion files go with it: a new journal must not take them for its own.
    for (const char* suffix : {"-wal", "-shm", "-journal", "-kontrola"})
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    return aside;
}

QList<JournalEntry> Journal::entries(const QString& filter, int offset, int limit) const {
    return retrying(QStringLiteral("Čtení deníku čeká."),
                    [&] { return entries(m_connection, m_path, filter, offset, limit); });
}

QList<JournalEntry> Journal::entries(const QString& connection, const QString& path, const QString& filter,
                                     int offset, int limit) {
    QSqlDatabase db = QSqlDatabase::database(connection);
    const QString text = filter.trimmed().toLower();
    QString pattern = text;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    const QList<uint> letters = text.toUcs4();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (text.isEmpty()) {
        q.prepare(QStringLiteral("SELECT %1 FROM vydana ORDER BY id DESC LIMIT ? OFFSET ?")
                      .arg(QLatin1String(kListedColumns)));
    } else if (letters.size() >= 3 && hasSearchIndex(db, path)) {
        // The index finds the rows holding every three-letter piece of the
        // filter; the text itself then decides, as without it.
        QStringList pieces;
        for (qsizetype i = 0; i + 3 <= letters.size(); ++i) {
            QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData() + i), 3);
            piece = u'"' + piece.replace(u'"', QStringLiteral("\"\"")) + u'"';
            if (!pieces.contains(piece))
                pieces << piece;
        }
        q.prepare(QStringLiteral("SELECT %1 FROM vydana_hledani f JOIN vydana v ON v.id = f.rowid "
                                 "WHERE f.vydana_hledani MATCH ? AND v.hledani LIKE ? ESCAPE '\\' "
                                 "ORDER BY f.rowid DESC LIMIT ? OFFSET ?")
                      .arg(QLatin1String(kListedColumns)));
        q.addBindValue(pieces.join(QStringLiteral(" AND ")));
        q.addBindValue(u'%' + pattern + u'%');
    } else {
        q.prepare(QStringLiteral("SELECT %1 FROM vydana WHERE hledani LIKE ? ESCAPE '\\' "
                                 "ORDER BY id DESC LIMIT ? OFFSET ?")
                      .arg(QLatin1String(kListedColumns)));
        q.addBindValue(u'%' + pattern + u'%');
    }
    q.addBindValue(limit);
    q.addBindValue(offset);
    return entriesFrom(q, path);
}

QStringList journalRemarks(const Journal& journal, const SettingsStore& settings) {
    QStringList remarks = journal.notes();
    for (const Journal::Gap& gap : journal.gaps(settings)) {
        const QString book = gap.counter == journalCounterName(Key::sharedCounter()) || gap.bookText.isEmpty()
                                 ? QStringLiteral("bez knihy")
                                 : QStringLiteral("kniha ") + gap.bookText;
        if (gap.from == gap.to)
            remarks << QStringLiteral("Deník nemá záznam o čísle %1 roku %2 (%3), které čítač již vydal: "
                                      "vydal je jiný program, nebo se záznam ztratil.")
                           .arg(gap.from)
                           .arg(gap.year)
                           .arg(book);
        else
            remarks << QStringLiteral("Deník nemá záznam o číslech %1 až %2 roku %3 (%4), která čítač již "
                                      "vydal: vydal je jiný program, nebo se záznamy ztratily.")
                           .arg(gap.from)
                           .arg(gap.to)
                           .arg(gap.year)
                           .arg(book);
    }
    return remarks;
}

QString reissueQuestion(const QList<IssuedNumber>& numbers, const Journal* journal) {
    if (numbers.isEmpty())
        return {};
    const IssuedNumber& first = numbers.first();
    QString when;
    if (journal) {
        const Journal::Earlier earlier =
            journal->earlierIssue(journalCounterName(first.counter), first.number, first.year);
        if (earlier.entry)
            when = QStringLiteral("%1 v %2 (%3)")
                       .arg(earlier.entry->time.toString(QStringLiteral("d.M.yyyy")),
                            earlier.entry->time.toString(QStringLiteral("H:mm")),
                            journalKindWord(earlier.entry->kind));
    }
    if (numbers.size() == 1)
        return (when.isEmpty()
                    ? QStringLiteral("Číslo %1 již bylo vydáno.").arg(first.designation)
                    : QStringLiteral("Číslo %1 již bylo vydáno %2.").arg(first.designation, when)) +
               QStringLiteral(" Vytisknout je znovu?");
    QStringList names;
    for (qsizetype i = 0; i < numbers.size() && i < 3; ++i)
        names << numbers[i].designation;
    QString list;
    if (numbers.size() <= 3)
        list = QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) +
               QStringLiteral(" a ") + names.last();
    else
        list = names.join(QStringLiteral(", ")) + QStringLiteral(" a další, celkem %1").arg(numbers.size());
    QString text = QStringLiteral("Čísla %1 již byla vydána").arg(list);
    if (!when.isEmpty())
        text += QStringLiteral(", číslo %1 %2").arg(first.designation, when);
    return text + QStringLiteral(". Vytisknout je znovu?");
}

std::optional<JournalEntry> Journal::entry(qint64 id) const {
    const QList<JournalEntry> found = select(QStringLiteral("id = ?"), {id});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

namespace {

QString csvField(const QString& cell) {
    // A spreadsheet takes a cell that begins so for a formula.
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    QString text = !cell.isEmpty() && formulaStart.contains(cell.front()) ? u'\'' + cell : cell;
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

QByteArray journalCsv(const QList<JournalEntry>& entries) {
    QString text = QStringLiteral("Datum a čas;Druh;Označení;Kniha;Pořadové číslo;Rok;Pozice;Ověřující;"
                                  "Žadatel nebo listina;Stav\r\n");
    for (const JournalEntry& e : entries) {
        const QStringList fields{journalTime(e.time),
                                 journalKindWord(e.kind),
                                 e.designation,
                                 e.bookText,
                                 QString::number(e.number),
                                 QString::number(e.year),
                                 QString::number(e.position),
                                 e.officer,
                                 e.subject.isEmpty() ? journalSubject(e) : e.subject,
                                 journalStateWord(e.state)};
        QStringList cells;
        for (const QString& f : fields)
            cells << csvField(f);
        text += cells.join(u';') + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
