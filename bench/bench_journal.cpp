// What the journal of issued numbers costs.
//   bench_journal
// A twelve-label print batch of copy verifications, printed to a PDF file,
// with and without its journal rows; then a journal of 1 000 000 rows with
// particulars as the program writes them: opening it as the program does on
// its first print after start (as this program left it, and after a change
// that calls for the whole-file check), building the filter's index for a
// journal of an earlier version, the window's first page, filters that find
// nothing and one that finds one row, each beside the plain reading of every
// row that the filter was before; and the window's thread while the reading
// thread answers a filter.
#include "JournalSupport.h"

#include "app/printer/PrintJob.h"
#include "clauses/ParticularsJson.h"
#include "journal/JournalRecorder.h"
#include "journal/JournalSearch.h"
#include "settings/SettingsCatalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the vector by value, so the caller's series keeps its order. For an even count it returns
// the upper of the two middle values; for example {1, 2, 3, 4} gives 3. Every caller here passes
// five or fifteen values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// nsecsElapsed is in nanoseconds, so dividing by 1e6 gives milliseconds with fractions; 2 500 000
// ns gives 2.5.
double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Prints one Markdown table row. A ratio of zero or less prints a dash, which is how rows without
// a reference are passed. Ratios under 0.1 use two significant digits in 'g' form, so 0.034 prints
// as 0.034 ×; larger ones get two decimals, so 1.5 prints as 1.50 ×. The flush makes each row
// appear before the next, often slow, measurement starts.
void row(const QString& what, const QString& now, const QString& reference, double ratio) {
    std::printf("| %s | %s | %s | %s |\n", qPrintable(what), qPrintable(now), qPrintable(reference),
                ratio > 0 ? qPrintable(QStringLiteral("%1 ×").arg(ratio, 0, ratio < 0.1 ? 'g' : 'f', 2))
                          : "–");
    std::fflush(stdout);
}

QString ms(double v) {
    return QStringLiteral("%1 ms").arg(v, 0, 'f', v < 10 ? 2 : 1);
}

// The particulars of a copy verification as the program gathers them, with
// the office's names a first start writes.
CopyVerificationParticulars particulars() {
    // The four choice fields are set to 0, so every batch and every journal row built from these
    // particulars has the same content and size.
    CopyVerificationParticulars p = copyParticulars();
    p.officeGenitive = QStringLiteral("Obecního úřadu Zididuzado Dazuz");
    p.place = QStringLiteral("V Dudeverodu Zered");
    p.completeness = 0;
    p.form = 0;
    p.sourceState = 0;
    p.securityFeature = 0;
    return p;
}

// The book counter is read before the batch so the journal fields start from its current value. A
// null journal means no recorder and no journal rows, the reference case. Only the run of the
// batch is timed, not the making of the job and recorder.
double printBatch(SettingsStore& s, QPrinter& printer, Journal* journal) {
    const int next = Key::bookCounter(1).integer(s);
    PrinterSheetJob job(printer, 600);
    std::optional<JournalRecorder> recorder;
    if (journal)
        recorder.emplace(*journal);
    QElapsedTimer t;
    t.start();
    // The recorder sits in an optional so it is constructed only when there is a journal;
    // otherwise the batch receives a null pointer.
    ClauseBatch(s, ClauseKind::CopyVerification, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                journalFields(next, 40))
        .run(job, particulars(), ClauseBatch::Mode::Print, recorder ? &*recorder : nullptr);
    return msSince(t);
}

// The rows a filter finds read as before the index: the searched text of
// every row, newest first, through a connection of its own.
qsizetype plainFilter(const QString& path, const QString& filter) {
    qsizetype found = 0;
    {
        // The connection gets a name of its own, so it does not share the journal's connection.
        // The inner block destroys db and q before removeDatabase, because Qt expects no
        // QSqlDatabase or query object to still use a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(path);
        // A failed open or query returns -1, which main treats as a wrong count and stops with
        // exit code 1.
        if (!db.open())
            return -1;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The filter is matched anywhere in the hledani column. A LIKE with a leading % cannot use
        // an ordinary SQLite index, so rows are read until 500 match or the table ends, which with
        // no match means every row.
        q.prepare(
            QStringLiteral("SELECT id, cas, oznaceni, overujici, zadatel, doklad, stav, popis FROM vydana "
                           "WHERE hledani LIKE ? ESCAPE '\\' ORDER BY id DESC LIMIT 500"));
        // The bound value puts % at both ends of the filter; nikde-nic becomes %nikde-nic%.
        q.addBindValue(u'%' + filter + u'%');
        if (!q.exec())
            return -1;
        // The rows are only counted; all eight columns are still selected, so the read costs as
        // much as one that shows them.
        while (q.next())
            ++found;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    return found;
}

// Drops the three triggers and the vydana_hledani table, so the next opening finds a journal
// without the filter's index. VACUUM then rewrites the file without the freed pages. The result of
// each statement is ignored.
void dropSearchIndex(const QString& path) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        for (const char* sql : {"DROP TRIGGER vydana_hledani_vlozeni", "DROP TRIGGER vydana_hledani_smazani",
                                "DROP TRIGGER vydana_hledani_zmena", "DROP TABLE vydana_hledani", "VACUUM"})
            q.exec(QString::fromLatin1(sql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
}

// rows stays -1 when no answer comes before the 30-second limit; main requires 0 and stops
// otherwise.
struct Answer {
    double ms = 0;         // from the request to the rows on the window's thread
    double longestGap = 0; // the longest the window's thread did not run its events meanwhile
    qsizetype rows = -1;
};

// A filter answered by the reading thread while the window's thread runs a
// timer every millisecond, as a window's events would.
Answer answered(JournalSearch& search, const QString& filter) {
    Answer answer;
    QEventLoop loop;
    QElapsedTimer t;
    QElapsedTimer gap;
    QTimer tick;
    tick.setInterval(1);
    // Each tick stores the time since the previous tick. With a 1 ms interval, a 40 ms gap means
    // events on the window's thread waited about 40 ms.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        answer.longestGap = std::max(answer.longestGap, msSince(gap));
        gap.restart();
    });
    // ticket is captured by reference, so the handler compares against the value find returns
    // below. An answer carrying any other ticket, such as a late one from an earlier request, is
    // ignored and does not end this wait.
    quint64 ticket = 0;
    const auto connection = QObject::connect(
        &search, &JournalSearch::found, [&](quint64 t2, const QList<JournalEntry>& rows, const QString&) {
            if (t2 != ticket)
                return;
            answer.ms = msSince(t);
            answer.rows = rows.size();
            loop.quit();
        });
    // Ends the wait after 30 seconds even without an answer, so a lost answer cannot hang the
    // bench.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // The clocks and the timer start just before the request, so the time covers the whole way
    // from the request to the rows on this thread.
    t.start();
    gap.start();
    tick.start();
    ticket = search.find(filter, 0, 500);
    loop.exec();
    // The handler refers to locals of this call. Disconnecting it keeps a later answer from
    // reaching them after the function returns.
    QObject::disconnect(connection);
    return answer;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the bench run without a display, while a platform set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // APPDATA is set before the office settings are written and before the settings store and
    // journal files are opened.
    qputenv("APPDATA", QFile::encodeName(dir.path()));
    writeJournalOffice();
    SettingsStore s(DataDir::settingsFile());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("batch.pdf")));

    constexpr int kRuns = 15;
    std::vector<double> bare, journaled;
    {
        // Bare and journaled batches alternate in one loop, so a drift in the machine's speed
        // affects both series alike. The journal closes at the end of the block, before the large
        // journal is built.
        Journal journal(DataDir::journalFile(), 10, s);
        for (int i = 0; i < kRuns; ++i) {
            bare.push_back(printBatch(s, printer, nullptr));
            journaled.push_back(printBatch(s, printer, &journal));
        }
    }
    std::printf("| What | Lorvena | Reference | Ratio |\n|---|---|---|---|\n");
    // A ratio above 1 is what the journal rows add to a batch.
    row(QStringLiteral("12-label batch to a PDF file with its journal rows (median of %1)").arg(kRuns),
        ms(median(journaled)), QStringLiteral("without the journal, ") + ms(median(bare)),
        median(journaled) / median(bare));

    // A million rows, more than ten years of the busiest office.
    constexpr int kRows = 1000000;
    const QJsonObject shape = particularsToJson(particulars());
    const qsizetype shapeSize = QJsonDocument(shape).toJson(QJsonDocument::Compact).size();
    // The million rows are added in 20 chunks of 50 000, each through a journal opened anew, so no
    // list holds more than one chunk. Row n is n × 280 s after a start nine years back; the last
    // row, about 8.9 years on, still lies in the past. Row 1000 gets designation A/2000/2026 and
    // position 1 + 1000 % 12 = 5.
    for (int from = 0; from < kRows; from += 50000) {
        Journal journal(DataDir::journalFile(), 10, s);
        QList<JournalEntry> rows;
        const QDateTime start = QDateTime::currentDateTime().addYears(-9);
        for (int n = from; n < from + 50000; ++n) {
            JournalEntry e;
            e.time = start.addSecs(qint64(n) * 280);
            e.designation = QStringLiteral("A/%1/2026").arg(n + 1000);
            e.book = QStringLiteral("1");
            e.number = n + 1000;
            e.year = 2026;
            e.position = 1 + n % 12;
            e.officer = QStringLiteral("Zoz Azira");
            e.counter = QStringLiteral("knihy/ciscokniha1");
            e.state = JournalEntry::State::Printed;
            e.particulars = shape;
            rows << e;
        }
        journal.add(rows);
    }
    const QString path = DataDir::journalFile();
    const QString rows = QStringLiteral("1 000 000 rows (particulars of %1 characters)").arg(shapeSize);
    {
        // A journal of an earlier version: its first opening builds the index.
        dropSearchIndex(path);
        // Removing the stamp as well makes this single opening both build the index and run the
        // whole-file check.
        QFile::remove(Journal::checkedStampPath(path));
        QElapsedTimer t;
        t.start();
        Journal journal(path, 10, s);
        row(QStringLiteral("first opening of a journal of %1 without the filter's index (built once)")
                .arg(rows),
            ms(msSince(t)), QStringLiteral("–"), 0);
    }
    // Alternating: opened as this program left it, and after a change the
    // record of the last closing does not vouch for (the whole-file check).
    std::vector<double> opening, checked;
    // When whole is true, the stamp from the previous closing stays and the time goes to opening.
    // When it is false, the stamp is removed first, which calls for the whole-file check, and the
    // time goes to checked.
    for (int i = 0; i < 5; ++i) {
        for (bool whole : {true, false}) {
            if (!whole)
                QFile::remove(Journal::checkedStampPath(path));
            QElapsedTimer t;
            t.start();
            Journal journal(path, 10, s);
            (whole ? opening : checked).push_back(msSince(t));
        }
    }
    row(QStringLiteral("journal of %1 opened as this program left it (median of 5)").arg(rows),
        ms(median(opening)), QStringLiteral("opened with the whole-file check, ") + ms(median(checked)),
        median(opening) / median(checked));

    // Each query is timed alone by restarting one timer. The counts are checked after the timing.
    // Anything else than a full first page of 500, exactly one row for a/999999/ (the row with
    // number 999 999, n = 998 999), or zero for the others ends the bench with 1 before any of
    // these rows is printed.
    std::vector<double> page, filtered, nothing, nothingPlain, shortNothing, shortPlain;
    {
        Journal journal(path, 10, s);
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            const qsizetype first = journal.entries(QString(), 0, 500).size();
            page.push_back(msSince(t));
            t.restart();
            const qsizetype found = journal.entries(QStringLiteral("a/999999/"), 0, 500).size();
            filtered.push_back(msSince(t));
            t.restart();
            const qsizetype none = journal.entries(QStringLiteral("nikde-nic"), 0, 500).size();
            nothing.push_back(msSince(t));
            t.restart();
            const qsizetype nonePlain = plainFilter(path, QStringLiteral("nikde-nic"));
            nothingPlain.push_back(msSince(t));
            t.restart();
            // qx has two letters, the case the printed row describes as without the index.
            const qsizetype shortNone = journal.entries(QStringLiteral("qx"), 0, 500).size();
            shortNothing.push_back(msSince(t));
            t.restart();
            const qsizetype shortNonePlain = plainFilter(path, QStringLiteral("qx"));
            shortPlain.push_back(msSince(t));
            if (first != 500 || found != 1 || none != 0 || nonePlain != 0 || shortNone != 0 ||
                shortNonePlain != 0)
                return 1;
        }
    }
    row(QStringLiteral("journal window's first page of 500 rows of %1").arg(rows), ms(median(page)),
        QStringLiteral("–"), 0);
    {
        Journal journal(path, 10, s);
        std::vector<double> remarks;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            journalRemarks(journal, s);
            remarks.push_back(msSince(t));
        }
        row(QStringLiteral("journal window's remarks (notes, numbers without a row) of %1").arg(rows),
            ms(median(remarks)), QStringLiteral("–"), 0);
    }
    row(QStringLiteral("journal filter with no match (9 letters), %1").arg(rows), ms(median(nothing)),
        QStringLiteral("reading every row, ") + ms(median(nothingPlain)),
        median(nothing) / median(nothingPlain));
    row(QStringLiteral("journal filter finding one row, %1").arg(rows), ms(median(filtered)),
        QStringLiteral("–"), 0);
    row(QStringLiteral("journal filter with no match (2 letters, no index), %1").arg(rows),
        ms(median(shortNothing)), QStringLiteral("reading every row, ") + ms(median(shortPlain)),
        median(shortNothing) / median(shortPlain));
    {
        Journal journal(path, 10, s);
        // The search reads the same file through the path while the journal stays open in this
        // block.
        JournalSearch search(path);
        std::vector<double> gapsLong, gapsShort, msLong, msShort;
        for (int i = 0; i < 5; ++i) {
            // The two filters are requested in turn, and each call waits for its own answer before
            // the next request.
            const Answer indexed = answered(search, QStringLiteral("nikde-nic"));
            const Answer plain = answered(search, QStringLiteral("qx"));
            if (indexed.rows != 0 || plain.rows != 0)
                return 1;
            msLong.push_back(indexed.ms);
            gapsLong.push_back(indexed.longestGap);
            msShort.push_back(plain.ms);
            gapsShort.push_back(plain.longestGap);
        }
        row(QStringLiteral("window's filter with no match (9 letters) answered by the reading thread, %1")
                .arg(rows),
            ms(median(msLong)),
            QStringLiteral("longest pause of the window's thread meanwhile ") + ms(median(gapsLong)), 0);
        row(QStringLiteral("window's filter with no match (2 letters) answered by the reading thread, %1")
                .arg(rows),
            ms(median(msShort)),
            QStringLiteral("longest pause of the window's thread meanwhile ") + ms(median(gapsShort)), 0);
    }
    {
        // The rows of a batch added with the index kept by its triggers, and
        // without them (as before the index), alternating. (The index then
        // lacks the latter rows; nothing after this reads it.)
        Journal journal(path, 10, s);
        // indexed and plain collect the times of the adds with and without the triggers in place.
        std::vector<double> indexed, plain;
        QStringList definitions;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("triggers"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            // Reads the stored CREATE TRIGGER text of each vydana_hledani_ trigger, so they can be
            // dropped and recreated exactly. Main expects three of them and returns 1 otherwise,
            // but only after the triggers have been restored.
            q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                  "'vydana_hledani_%' ORDER BY name"));
            while (q.next())
                definitions << q.value(0).toString();
            // section(' ', 2, 2) takes the third space-separated word of the stored text. From
            // "CREATE TRIGGER vydana_hledani_vlozeni ..." it takes vydana_hledani_vlozeni.
            auto dropTriggers = [&] {
                for (const QString& sql : definitions)
                    q.exec(QStringLiteral("DROP TRIGGER ") + sql.section(u' ', 2, 2));
            };
            auto createTriggers = [&] {
                for (const QString& sql : definitions)
                    q.exec(sql);
            };
            dropTriggers();
            // Even i adds with the triggers and odd i without, 15 of each. The triggers are
            // dropped again right after each indexed add, so the next add runs without them.
            // Numbers start at 2 000 000 + i × 12; i = 3 gives 2 000 036 to 2 000 047, so no batch
            // repeats a number of another batch or of the million rows.
            for (int i = 0; i < 2 * kRuns; ++i) {
                const bool withIndex = i % 2 == 0;
                if (withIndex)
                    createTriggers();
                QList<JournalEntry> batch;
                for (int n = 0; n < 12; ++n) {
                    JournalEntry e;
                    e.time = QDateTime::currentDateTime();
                    e.designation = QStringLiteral("A/%1/2026").arg(2000000 + i * 12 + n);
                    e.book = QStringLiteral("1");
                    e.number = 2000000 + i * 12 + n;
                    e.year = 2026;
                    e.position = 1 + n;
                    e.officer = QStringLiteral("Zoz Azira");
                    e.counter = QStringLiteral("knihy/ciscokniha1");
                    e.state = JournalEntry::State::Printed;
                    e.particulars = shape;
                    batch << e;
                }
                QElapsedTimer t;
                t.start();
                journal.add(batch);
                (withIndex ? indexed : plain).push_back(msSince(t));
                if (withIndex)
                    dropTriggers();
            }
            // The triggers are restored before the connection closes, so the file is left with
            // them again.
            createTriggers();
            db.close();
        }
        // removeDatabase comes after the block, once db and q no longer exist.
        QSqlDatabase::removeDatabase(QStringLiteral("triggers"));
        if (definitions.size() != 3)
            return 1;
        row(QStringLiteral("rows of a 12-label batch added to the journal of %1 (median of %2)")
                .arg(rows)
                .arg(kRuns),
            ms(median(indexed)), QStringLiteral("without the filter's index, ") + ms(median(plain)),
            median(indexed) / median(plain));
    }
    // Each pass times the opening of the journal and one printed batch together: first with the
    // stamp from the previous closing, then with the stamp removed.
    for (bool whole : {true, false}) {
        if (!whole)
            QFile::remove(Journal::checkedStampPath(path));
        QElapsedTimer t;
        t.start();
        {
            Journal journal(path, 10, s);
            printBatch(s, printer, &journal);
        }
        row(QStringLiteral("first 12-label batch to PDF after start, opening the journal of %1%2")
                .arg(rows, whole ? QStringLiteral(" as this program left it")
                                 : QStringLiteral(" with the whole-file check")),
            ms(msSince(t)), QStringLiteral("–"), 0);
    }
    return 0;
}
