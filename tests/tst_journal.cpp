#include "JournalSupport.h"
#include "UiSupport.h"

#include "app/journal/JournalWindow.h"
#include "base/AppError.h"
#include "base/DurableFile.h"
#include "clauses/ParticularsJson.h"
#include "journal/JournalRecorder.h"
#include "journal/JournalSearch.h"
#include "printing/SheetGeometry.h"
#include "settings/SettingsCatalogue.h"
#include "support/RecordingJob.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <sys/stat.h>

namespace {

QString counterName() {
    return journalCounterName(Key::issuedBookCounter(QStringLiteral("1")));
}

// One batch of copy verifications on the given positions, through the journal.
BatchSummary printCopies(SettingsStore& s, Journal& journal, QList<int> positions, int firstNumber,
                         RecordingJob& job) {
    JournalRecorder recorder(journal);
    ClauseBatch batch(s, ClauseKind::CopyVerification, std::move(positions), journalFields(firstNumber, 40));
    return batch.run(job, copyParticulars(), ClauseBatch::Mode::Print, &recorder);
}

// A row of the journal as another program would have left it.
JournalEntry row(int number, int year, JournalEntry::State state, const QDateTime& time) {
    JournalEntry e;
    e.time = time;
    e.designation = QStringLiteral("A/%1/%2").arg(number).arg(year);
    e.book = QStringLiteral("1");
    e.number = number;
    e.year = year;
    e.position = 1;
    e.counter = counterName();
    e.counterBefore = number;
    e.counterAfter = number + 1;
    e.state = state;
    e.particulars = particularsToJson(copyParticulars());
    return e;
}

QList<std::tuple<QString, int, int>> runsOf(const RecordingSurface& surface) {
    QList<std::tuple<QString, int, int>> out;
    for (const RecordedRun& r : surface.runs())
        out << std::tuple(r.text, r.x, r.y);
    return out;
}

// Makes every later insert into the journal fail, as a full disk would.
void breakJournalWrites(const QString& path) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER plna BEFORE INSERT ON vydana "
                                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("breaker"));
}

// Runs statements on the journal as another program (or an earlier version
// of this one) would.
void runSql(const QString& path, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("elsewhere"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql + u' ' + q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
}

// The journal as a journal of an earlier version has it: no filter index.
const QStringList kWithoutIndex{"DROP TRIGGER vydana_hledani_vlozeni", "DROP TRIGGER vydana_hledani_smazani",
                                "DROP TRIGGER vydana_hledani_zmena", "DROP TABLE vydana_hledani"};

// Every row as stored, one line each, in the order of the ids.
QStringList storedRows(const QString& path) {
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        if (!db.open())
            return {QStringLiteral("not opened")};
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT * FROM vydana ORDER BY id"));
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            rows << cells.join(u'|');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}

// The numbers of the rows the filter index alone finds for an FTS5 query.
QList<int> indexFinds(const QString& path, const QString& query) {
    QList<int> numbers;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("index"));
        db.setDatabaseName(path);
        if (!db.open())
            return {-1};
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT v.cislo FROM vydana_hledani f JOIN vydana v ON v.id = f.rowid "
                                 "WHERE f.vydana_hledani MATCH ? ORDER BY v.id"));
        q.addBindValue(query);
        if (!q.exec())
            numbers << -1;
        while (q.next())
            numbers << q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("index"));
    return numbers;
}

QList<int> numbersOf(const QList<JournalEntry>& entries) {
    QList<int> numbers;
    for (const JournalEntry& e : entries)
        numbers << e.number;
    return numbers;
}

// Overwrites the page that holds the row of `designation`, one that opening
// the journal does not read, keeping the file's size.
void overwriteARowPage(const QString& path, const QString& designation) {
    qint64 pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
        pageSize = q.value(0).toLongLong();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pages"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Only a leaf of the rows holds the designation as written (the search
    // text has it in small letters, the index in pieces).
    const qsizetype at = file.readAll().indexOf(designation.toUtf8());
    QVERIFY(at > 0);
    QVERIFY(file.seek(at / pageSize * pageSize));
    QVERIFY(file.write(QByteArray(int(pageSize), '\xA5')) == pageSize);
}

// Prints the marked labels and returns the questions the window asked
// meanwhile (each answered "OK"), one a line: a print expected to ask nothing
// fails with the question's text instead of waiting for an answer.
QString printAnswering(TForm1& f) {
    MessageBoxAnswerer answerer;
    QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
    return answerer.texts.join(u'\n');
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_box = std::make_unique<AppDataSandbox>();
        writeJournalOffice();
    }
    void cleanup() { m_box.reset(); }

    void rowsFollowTheJob_data();
    void rowsFollowTheJob();
    void failedJournalWriteStoresNothing();
    void counterThatCannotBeStoredLeavesNoRow();
    void reissueNeedsTheClerksWord();
    void reprintNeverMovesTheCounterBack();
    void failedReprintLeavesNoRow();
    void damagedJournalIsNamedAndSetAside_data();
    void damagedJournalIsNamedAndSetAside();
    void lockedJournalSaysWhatWaits();
    void numbersWithoutARecordAreNamed_data();
    void numbersWithoutARecordAreNamed();
    void secondRunningCopyIsCaught();
    void whatTheJournalKnows_data();
    void whatTheJournalKnows();
    void answersFollowAnotherProgramsRows();
    void openingSettlesAnEndedProgram_data();
    void openingSettlesAnEndedProgram();
    void filterFindsRows_data();
    void filterFindsRows();
    void filterAgreesWithTheRowsWhoeverWroteThem();
    void olderJournalGetsTheFilterIndex_data();
    void olderJournalGetsTheFilterIndex();
    void windowFilterNeverWaitsNorShowsAnOlderAnswer();
    void readingThreadMakesNoJournal();
    void damageUnderALeftOpenJournalIsFound();
    void oldRowsGoAfterTheirYears();
    void readableByItsOwnerOnly();
    void reprintDrawsTheSameClause();
    void csvForCzechSpreadsheets_data();
    void csvForCzechSpreadsheets();
    void killedWhilePrintingLeavesNoNumberTwice();

    void windowQuestionBeforeReissue();
    void windowListsFiltersReprintsAndExports();
    void windowSetsADamagedJournalAside();
    void windowWaitsForALockedJournal();

private:
    std::unique_ptr<AppDataSandbox> m_box;
};

void TestJournal::rowsFollowTheJob_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("counterAfter");
    QTest::newRow("printed") << "" << int(JournalEntry::State::Printed) << "18";
    QTest::newRow("job cannot start") << "start" << int(JournalEntry::State::NotPrinted) << "15";
    QTest::newRow("printer stops mid-sheet") << "text" << int(JournalEntry::State::NotPrinted) << "15";
    QTest::newRow("spooler refuses the page") << "finish" << int(JournalEntry::State::NotPrinted) << "15";
}

// Every issued number has its row with the particulars it was drawn from;
// a job that fails gives its numbers back and says so in its rows.
void TestJournal::rowsFollowTheJob() {
    QFETCH(QString, failure);
    QFETCH(int, state);
    QFETCH(QString, counterAfter);
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    RecordingJob job;
    job.refuseStart = failure == u"start";
    job.surface.failNextText = failure == u"text";
    job.refuseFinish = failure == u"finish";
    bool failed = false;
    try {
        printCopies(s, journal, {2, 5, 9}, 15, job);
    } catch (const AppError&) {
        failed = true;
    }
    QCOMPARE(failed, !failure.isEmpty());
    QCOMPARE(Key::bookCounter(1).text(s), counterAfter);

    const QList<JournalEntry> rows = journal.entries();
    QCOMPARE(rows.size(), 3);
    const QStringList designations{rows[2].designation, rows[1].designation, rows[0].designation};
    QCOMPARE(designations, QStringList({"A/15/2026", "A/16/2026", "A/17/2026"}));
    QCOMPARE(rows[2].position, 2);
    QCOMPARE(rows[0].position, 9);
    for (const JournalEntry& e : rows) {
        QCOMPARE(int(e.state), state);
        QCOMPARE(e.kind, ClauseKind::CopyVerification);
        QCOMPARE(e.book, QStringLiteral("1"));
        QCOMPARE(e.year, 2026);
        QCOMPARE(e.officer, QStringLiteral("Zoz Azira"));
        QVERIFY(qAbs(e.time.secsTo(QDateTime::currentDateTime())) < 60);
        // The office and place come from the settings, as the batch drew them.
        const QJsonObject drawn = journal.entry(e.id)->particulars;
        QCOMPARE(drawn.value(QStringLiteral("place")).toString(), QStringLiteral("Lhota"));
        QCOMPARE(drawn.value(QStringLiteral("outputPages")).toInt(), 2);
        QCOMPARE(e.subject, QStringLiteral("kopie, obsahující 2 stran")); // as the clause says it
    }
}

// A journal that cannot take the rows stops the batch before any counter
// moves or anything is drawn.
void TestJournal::failedJournalWriteStoresNothing() {
    SettingsStore s(DataDir::settingsFile());
    const QByteArray before = readBytes(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    breakJournalWrites(DataDir::journalFile());
    RecordingJob job;
    try {
        printCopies(s, journal, {1, 2}, 15, job);
        QFAIL("the batch went on without its journal");
    } catch (const AppError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Unable to write to ")), qPrintable(e.message()));
    }
    QVERIFY(!job.started);
    QCOMPARE(readBytes(DataDir::settingsFile()), before);
    QVERIFY(journal.entries().isEmpty());
}

// The rows are written first; when the settings file then refuses the
// counters, the numbers were never issued and their rows go at once.
void TestJournal::counterThatCannotBeStoredLeavesNoRow() {
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    const QByteArray before = readBytes(DataDir::settingsFile());
    static const DurableFile::DiskCalls shortWrite{
        [](QFile& file, const char* data, qint64 size) { return file.write(data, size / 2); },
        [](QFile&) { return true; }};
    const DurableFile::DiskCalls* previous = DurableFile::setDiskCallsForTesting(&shortWrite);
    RecordingJob job;
    bool failed = false;
    try {
        printCopies(s, journal, {1, 2, 3}, 15, job);
    } catch (const AppError&) {
        failed = true;
    }
    DurableFile::setDiskCallsForTesting(previous);
    QVERIFY(failed);
    QVERIFY(!job.started);
    QCOMPARE(readBytes(DataDir::settingsFile()), before);
    QVERIFY(journal.entries().isEmpty());
    // And the same numbers print without a question once the disk takes them.
    printCopies(s, journal, {1, 2, 3}, 15, job);
    QCOMPARE(journal.entries().size(), 3);
}

// Numbers below the counter are refused until the clerk accepts them, with
// nothing written; accepted, they print and are journaled again.
void TestJournal::reissueNeedsTheClerksWord() {
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    RecordingJob first;
    printCopies(s, journal, {1, 2}, 15, first);
    QCOMPARE(Key::bookCounter(1).text(s), QStringLiteral("17"));
    const QByteArray settingsBefore = readBytes(DataDir::settingsFile());

    JournalRecorder recorder(journal);
    ClauseBatch batch(s, ClauseKind::CopyVerification, {3, 4, 5}, journalFields(15, 40));
    const QList<IssuedNumber> asked = batch.reissues(&recorder);
    QCOMPARE(asked.size(), 2); // 17 is the next number, not a reissue
    QCOMPARE(asked[0].designation, QStringLiteral("A/15/2026"));
    const JournalEntry earlier = journal.entries().last();
    QCOMPARE(reissueQuestion({asked[0]}, &journal),
             QStringLiteral("Číslo A/15/2026 již bylo vydáno %1 v %2 (vidimace). Vytisknout je znovu?")
                 .arg(earlier.time.toString(QStringLiteral("d.M.yyyy")),
                      earlier.time.toString(QStringLiteral("H:mm"))));
    QVERIFY2(reissueQuestion(asked, &journal)
                 .startsWith(QStringLiteral("Čísla A/15/2026 a A/16/2026 již byla vydána")),
             qPrintable(reissueQuestion(asked, &journal)));
    QCOMPARE(reissueQuestion({asked[0]}, nullptr),
             QStringLiteral("Číslo A/15/2026 již bylo vydáno. Vytisknout je znovu?"));

    RecordingJob refused;
    try {
        batch.run(refused, copyParticulars(), ClauseBatch::Mode::Print, &recorder);
        QFAIL("numbers were printed again without the clerk's word");
    } catch (const ReissueNeeded& e) {
        QCOMPARE(e.numbers().size(), 2);
    }
    QVERIFY(!refused.started);
    QCOMPARE(readBytes(DataDir::settingsFile()), settingsBefore);
    QCOMPARE(journal.entries().size(), 2);

    batch.acceptReissue(asked);
    RecordingJob accepted;
    batch.run(accepted, copyParticulars(), ClauseBatch::Mode::Print, &recorder);
    QVERIFY(accepted.finished);
    QCOMPARE(journal.entries().size(), 5);
    QCOMPARE(Key::bookCounter(1).text(s), QStringLiteral("18"));
}

// Two copies of the program on one data folder: the second, whose field
// still shows the number the first has just printed, is stopped and told
// when that number was printed.
void TestJournal::secondRunningCopyIsCaught() {
    SettingsStore first(DataDir::settingsFile());
    SettingsStore second(DataDir::settingsFile());
    Journal firstJournal(DataDir::journalFile(), 10, first);
    Journal secondJournal(DataDir::journalFile(), 10, second);
    JournalRecorder secondRecorder(secondJournal);
    // The second copy's window was filled before the first one printed.
    ClauseBatch stale(second, ClauseKind::CopyVerification, {1, 2}, journalFields(15, 40));
    QVERIFY(stale.reissues(&secondRecorder).isEmpty());

    RecordingJob job;
    printCopies(first, firstJournal, {1, 2, 3}, 15, job);
    RecordingJob secondJob;
    try {
        stale.run(secondJob, copyParticulars(), ClauseBatch::Mode::Print, &secondRecorder);
        QFAIL("the second copy printed the first one's numbers");
    } catch (const ReissueNeeded& e) {
        QCOMPARE(e.numbers().size(), 2);
        QVERIFY2(reissueQuestion(e.numbers(), &secondJournal).contains(QStringLiteral("(vidimace)")),
                 qPrintable(reissueQuestion(e.numbers(), &secondJournal)));
    }
    QVERIFY(!secondJob.started);
    QCOMPARE(Key::bookCounter(1).text(second), QStringLiteral("18"));
    QCOMPARE(secondJournal.entries().size(), 3);
}

// A number printed again after the clerk's word: its row says so, and the
// counter goes on from the next number never issued, whichever kind prints
// next in the book. A number the journal holds is asked about even where
// the counter stands below it.
void TestJournal::reprintNeverMovesTheCounterBack() {
    SettingsStore s(DataDir::settingsFile());
    Key::chosenBook(ClauseKind::Legalization).write(s, 1); // both kinds in book A
    Journal journal(DataDir::journalFile(), 10, s);
    RecordingJob first;
    printCopies(s, journal, {1, 2, 3}, 15, first); // A/15 to A/17
    QCOMPARE(Key::bookCounter(1).text(s), QStringLiteral("18"));
    const qint64 firstOf15 = journal.entries().last().id;

    JournalRecorder recorder(journal);
    ClauseBatch reprint(s, ClauseKind::CopyVerification, {4}, journalFields(15, 15));
    const QList<IssuedNumber> asked = reprint.reissues(&recorder);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(reprint.nextFreeNumber(&recorder), 18);
    reprint.acceptReissue(asked);
    RecordingJob again;
    const BatchSummary summary = reprint.run(again, copyParticulars(), ClauseBatch::Mode::Print, &recorder);
    QCOMPARE(summary.issued[0].designation, QStringLiteral("A/15/2026"));
    QCOMPARE(Key::bookCounter(1).text(s), QStringLiteral("18"));
    QCOMPARE(summary.numbers.copyVerification, 18);
    QCOMPARE(summary.numbers.legalization, 18);
    const JournalEntry row = journal.entries().first();
    QCOMPARE(row.designation, QStringLiteral("A/15/2026"));
    QCOMPARE(row.state, JournalEntry::State::Reprinted);
    QCOMPARE(journalStateWord(row.state), QStringLiteral("vytištěno znovu"));
    QCOMPARE(row.reprintOf, firstOf15);

    // A legalization in the same book goes on with A/18, without a question.
    JournalRecorder legalRecorder(journal);
    ClauseBatch legal(s, ClauseKind::Legalization, {5}, summary.numbers);
    QVERIFY(legal.reissues(&legalRecorder).isEmpty());
    RecordingJob legalJob;
    const BatchSummary next =
        legal.run(legalJob, legalParticulars(), ClauseBatch::Mode::Print, &legalRecorder);
    QCOMPARE(next.issued[0].designation, QStringLiteral("A/18/2026"));
    QCOMPARE(Key::bookCounter(1).text(s), QStringLiteral("19"));

    // The counter set back by another program: the journal still knows A/16.
    Key::bookCounter(1).write(s, 16);
    ClauseBatch behind(s, ClauseKind::Legalization, {6}, journalFields(16, 16));
    const QList<IssuedNumber> known = behind.reissues(&legalRecorder);
    QCOMPARE(known.size(), 1);
    QVERIFY2(reissueQuestion(known, &journal).endsWith(QStringLiteral(" (vidimace). Vytisknout je znovu?")),
             qPrintable(reissueQuestion(known, &journal)));
    // The way on skips every number the journal holds.
    QCOMPARE(behind.nextFreeNumber(&legalRecorder), 19);
}

// A reprint whose job fails gave nothing out: no row is left of it and the
// counter stays.
void TestJournal::failedReprintLeavesNoRow() {
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    RecordingJob first;
    printCopies(s, journal, {1, 2}, 15, first);
    JournalRecorder recorder(journal);
    ClauseBatch batch(s, ClauseKind::CopyVerification, {3, 4}, journalFields(16, 40));
    batch.acceptReissue(batch.reissues(&recorder));
    RecordingJob failing;
    failing.refuseFinish = true;
    QVERIFY_THROWS_EXCEPTION(AppError,
                             batch.run(failing, copyParticulars(), ClauseBatch::Mode::Print, &recorder));
    QCOMPARE(Key::bookCounter(1).text(s), QStringLiteral("17"));
    QStringList rows;
    for (const JournalEntry& e : journal.entries())
        rows << e.designation + u' ' + journalStateWord(e.state);
    QCOMPARE(rows, (QStringList{"A/17/2026 nevytištěno, číslo vráceno", "A/16/2026 vytištěno",
                                "A/15/2026 vytištěno"}));
}

void TestJournal::damagedJournalIsNamedAndSetAside_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("what");
    QTest::newRow("random bytes") << "random"
                                  << "soubor není databáze deníku";
    QTest::newRow("cut short") << "truncated"
                               << "databáze je porušená";
    QTest::newRow("a folder in its place") << "folder"
                                           << "na jeho místě je složka";
    QTest::newRow("a page overwritten in place") << "page"
                                                 << "databáze je porušená";
}

// A journal that is not one any more is named, with what is wrong, in
// Czech; set aside beside itself, it makes way for a new journal, and the
// counters stay as they were.
void TestJournal::damagedJournalIsNamedAndSetAside() {
    QFETCH(QString, damage);
    QFETCH(QString, what);
    const QString path = DataDir::journalFile();
    {
        SettingsStore s(DataDir::settingsFile());
        Journal journal(path, 10, s);
        RecordingJob job;
        for (int i = 0; i < 40; ++i)
            printCopies(s, journal, {1, 2, 3, 4, 5, 6}, Key::bookCounter(1).integer(s), job);
    }
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal"))); // all of it is in the file
    if (damage == u"random") {
        QByteArray bytes(8192, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QVERIFY(writeBytes(path, bytes));
    } else if (damage == u"truncated") {
        QFile file(path);
        QVERIFY(file.resize(file.size() / 3));
    } else if (damage == u"page") {
        overwriteARowPage(path, QStringLiteral("A/135/2026"));
    } else {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }
    const QByteArray settingsBefore = readBytes(DataDir::settingsFile());
    const QByteArray damagedBytes = QFileInfo(path).isFile() ? readBytes(path) : QByteArray();
    SettingsStore s(DataDir::settingsFile());
    try {
        Journal journal(path, 10, s);
        QFAIL("a damaged journal was opened");
    } catch (const JournalError& e) {
        QCOMPARE(int(e.problem()), int(JournalError::Problem::Damaged));
        QVERIFY2(e.message().startsWith(QStringLiteral("Deník vydaných čísel %1 je poškozen: %2")
                                            .arg(QDir::toNativeSeparators(path), what)),
                 qPrintable(e.message()));
    }
    const QString aside = Journal::setAside(path);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY2(QFileInfo(aside).fileName().startsWith(
                 QStringLiteral("denik-odlozeny-%1_").arg(QDate::currentDate().toString(Qt::ISODate))),
             qPrintable(aside));
    QCOMPARE(QFileInfo(aside).absolutePath(), QFileInfo(path).absolutePath());
    if (damage != u"folder")
        QCOMPARE(readBytes(aside), damagedBytes); // kept whole, never deleted
    else
        QVERIFY(QFileInfo(aside).isDir());
    Journal fresh(path, 10, s);
    QVERIFY(fresh.entries().isEmpty());
    QCOMPARE(readBytes(DataDir::settingsFile()), settingsBefore);
}

// Another program holds the journal: the clerk is told, again and again
// while it lasts, what waits for it; giving up ends the wait at once, and a
// journal set free goes on.
void TestJournal::lockedJournalSaysWhatWaits() {
    SettingsStore s(DataDir::settingsFile());
    QStringList told;
    std::function<bool()> answer;
    Journal journal(DataDir::journalFile(), 10, s, [&](const QString& waiting) {
        told << waiting;
        return waiting.isEmpty() || answer();
    });
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(DataDir::journalFile());
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        QList<JournalEntry> rows{row(15, 2026, JournalEntry::State::Printing, QDateTime::currentDateTime())};
        int asked = 0;
        answer = [&] { return ++asked < 3; };
        QElapsedTimer timer;
        timer.start();
        try {
            journal.add(rows);
            QFAIL("a locked journal took the rows");
        } catch (const JournalError& e) {
            QCOMPARE(int(e.problem()), int(JournalError::Problem::Busy));
            QVERIFY2(e.message().contains(QStringLiteral("používá jiný program")), qPrintable(e.message()));
        }
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(told.size(), 4); // three waits and the end of waiting
        QVERIFY2(told[0].startsWith(QStringLiteral("Deník vydaných čísel %1 používá jiný program.")
                                        .arg(QDir::toNativeSeparators(DataDir::journalFile()))) &&
                     told[0].contains(QStringLiteral("Tisk čeká na zápis vydaných čísel do deníku.")),
                 qPrintable(told[0]));
        QVERIFY(told.last().isEmpty());

        // The other program lets go while the clerk waits: the rows go in.
        told.clear();
        answer = [&] {
            QSqlQuery(other).exec(QStringLiteral("COMMIT"));
            return true;
        };
        journal.add(rows);
        QCOMPARE(journal.entries().size(), 1);
        QCOMPARE(told.size(), 2);
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

void TestJournal::numbersWithoutARecordAreNamed_data() {
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QStringList>("remarks");
    QTest::newRow("rows lost") << "25"
                               << QStringList{
                                      "Deník nemá záznam o číslech 13 až 24 roku 2026 (kniha A), která "
                                      "čítač již vydal: vydal je jiný program, nebo se záznamy ztratily."};
    QTest::newRow("one number") << "14"
                                << QStringList{
                                       "Deník nemá záznam o čísle 13 roku 2026 (kniha A), které čítač "
                                       "již vydal: vydal je jiný program, nebo se záznam ztratil."};
    QTest::newRow("the counter follows the journal") << "13" << QStringList{};
    QTest::newRow("the counter set back") << "5" << QStringList{};
}

// The counter stands above the highest number the journal holds for its
// sequence and year: the journal window names the numbers it has no record of.
void TestJournal::numbersWithoutARecordAreNamed() {
    QFETCH(QString, counter);
    QFETCH(QStringList, remarks);
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 0, s);
    QList<JournalEntry> rows;
    for (int n = 1; n <= 12; ++n) {
        rows << row(n, 2026, JournalEntry::State::Printed, QDateTime::currentDateTime());
        rows.last().bookText = QStringLiteral("A");
    }
    rows << row(30, 2025, JournalEntry::State::Printed, QDateTime::currentDateTime());    // an older year
    rows << row(13, 2026, JournalEntry::State::NotPrinted, QDateTime::currentDateTime()); // given back
    // A next year's first number given back: the sequence's year is still 2026.
    rows << row(1, 2027, JournalEntry::State::NotPrinted, QDateTime::currentDateTime());
    journal.add(rows);
    Key::bookCounter(1).write(s, counter);
    QCOMPARE(journalRemarks(journal, s), remarks);
}

void TestJournal::whatTheJournalKnows_data() {
    QTest::addColumn<QList<int>>("printed"); // numbers of 2026 in the journal
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("knowledge");
    const int issued = int(Journal::Knowledge::Issued);
    const int notIssued = int(Journal::Knowledge::NotIssued);
    const int unknown = int(Journal::Knowledge::Unknown);
    QTest::newRow("in the journal") << QList<int>{20, 21, 22} << 21 << 2026 << issued;
    QTest::newRow("a new year begins again") << QList<int>{20, 21, 22} << 1 << 2027 << notIssued;
    QTest::newRow("before the journal began") << QList<int>{20, 21, 22} << 5 << 2026 << unknown;
    QTest::newRow("a gap the journal covers") << QList<int>{20, 22} << 21 << 2026 << notIssued;
    QTest::newRow("an earlier year") << QList<int>{20} << 30 << 2025 << unknown;
    QTest::newRow("empty journal") << QList<int>{} << 3 << 2026 << unknown;
}

void TestJournal::whatTheJournalKnows() {
    QFETCH(QList<int>, printed);
    QFETCH(int, number);
    QFETCH(int, year);
    QFETCH(int, knowledge);
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    QList<JournalEntry> rows;
    for (int n : printed)
        rows << row(n, 2026, JournalEntry::State::Printed, QDateTime::currentDateTime());
    // A number whose print failed went back: it was not issued.
    rows << row(number, year, JournalEntry::State::NotPrinted, QDateTime::currentDateTime());
    journal.add(rows);
    QCOMPARE(int(journal.earlierIssue(counterName(), number, year).knowledge), knowledge);
}

// Another copy of the program issues a number between two questions of
// this one: the second answer knows it (no earlier question keeps this
// copy reading the journal as it was).
void TestJournal::answersFollowAnotherProgramsRows() {
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    QList<JournalEntry> rows{row(20, 2026, JournalEntry::State::Printed, QDateTime::currentDateTime()),
                             row(22, 2026, JournalEntry::State::Printed, QDateTime::currentDateTime())};
    journal.add(rows);
    QCOMPARE(int(journal.earlierIssue(counterName(), 21, 2026).knowledge),
             int(Journal::Knowledge::NotIssued));
    QCOMPARE(journal.nextUnissued(counterName(), 2026, 21), 21);
    QVERIFY(!journal.entry(rows[1].id + 1));
    {
        SettingsStore elsewhere(DataDir::settingsFile());
        Journal other(DataDir::journalFile(), 10, elsewhere);
        QList<JournalEntry> more{row(21, 2026, JournalEntry::State::Printing, QDateTime::currentDateTime())};
        other.add(more);
        QCOMPARE(more[0].id, rows[1].id + 1);
    }
    const Journal::Earlier earlier = journal.earlierIssue(counterName(), 21, 2026);
    QCOMPARE(int(earlier.knowledge), int(Journal::Knowledge::Issued));
    QVERIFY(earlier.entry);
    QCOMPARE(earlier.entry->designation, QStringLiteral("A/21/2026"));
    QCOMPARE(journal.nextUnissued(counterName(), 2026, 21), 23);
    QVERIFY(journal.entry(rows[1].id + 1));
    // Its state set by this copy is what the next question reads.
    journal.setState({rows[1].id + 1}, JournalEntry::State::NotPrinted);
    QCOMPARE(int(journal.earlierIssue(counterName(), 21, 2026).knowledge),
             int(Journal::Knowledge::NotIssued));
}

void TestJournal::openingSettlesAnEndedProgram_data() {
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<int>("state"); // -1: the row is gone
    // The row says the batch found 15 and stores 16.
    QTest::newRow("ended before the counter moved") << "15" << 300 << -1;
    QTest::newRow("ended while printing") << "16" << 300 << int(JournalEntry::State::Interrupted);
    QTest::newRow("another copy still printing") << "16" << 0 << int(JournalEntry::State::Printing);
}

void TestJournal::openingSettlesAnEndedProgram() {
    QFETCH(QString, counter);
    QFETCH(int, ageSeconds);
    QFETCH(int, state);
    SettingsStore s(DataDir::settingsFile());
    Key::bookCounter(1).write(s, counter);
    {
        Journal journal(DataDir::journalFile(), 10, s);
        QList<JournalEntry> rows{
            row(15, 2026, JournalEntry::State::Printing, QDateTime::currentDateTime().addSecs(-ageSeconds)),
            row(14, 2026, JournalEntry::State::Printed, QDateTime::currentDateTime())};
        rows[0].counterBefore = 15;
        rows[0].counterAfter = 16;
        journal.add(rows);
    }
    Journal journal(DataDir::journalFile(), 10, s);
    const QList<JournalEntry> rows = journal.entries(); // newest first: 14, then 15
    QCOMPARE(rows.first().number, 14);
    QCOMPARE(rows.first().state, JournalEntry::State::Printed); // an ended print touches no other row
    if (state < 0) {
        QCOMPARE(rows.size(), 1);
    } else {
        QCOMPARE(rows.size(), 2);
        QCOMPARE(int(rows.last().state), state);
    }
}

void TestJournal::filterFindsRows_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("numbers"); // newest first
    QTest::newRow("everything") << "" << QList<int>{4, 3, 2, 1};
    QTest::newRow("designation") << "A/2/" << QList<int>{2};
    QTest::newRow("Czech capitals") << "čERNÝ" << QList<int>{3};
    QTest::newRow("document number") << "AB1234" << QList<int>{3};
    QTest::newRow("officer") << "malá" << QList<int>{4, 3};
    QTest::newRow("date as shown") << "05.03.2026" << QList<int>{1};
    QTest::newRow("date without zeros") << "5.3.2026 9:07" << QList<int>{1};
    QTest::newRow("a percent sign is a letter") << "100%" << QList<int>{4};
    QTest::newRow("an underscore is a letter") << "A_2" << QList<int>{};
    QTest::newRow("two letters") << "lá" << QList<int>{4, 3};
    QTest::newRow("a quotation mark is a letter") << "\"alfa\"" << QList<int>{1};
    QTest::newRow("a lone quotation mark") << "a\"b" << QList<int>{};
    QTest::newRow("every three-letter piece, not the whole") << "xyzyx" << QList<int>{};
    QTest::newRow("the pieces together") << "xyzy z" << QList<int>{1};
}

void TestJournal::filterFindsRows() {
    QFETCH(QString, filter);
    QFETCH(QList<int>, numbers);
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 0, s);
    QList<JournalEntry> rows;
    for (int n = 1; n <= 4; ++n)
        rows << row(n, 2026, JournalEntry::State::Printed, QDateTime(QDate(2026, 3, 4 + n), QTime(9, 7)));
    rows[2].applicant = QStringLiteral("Petr Černý, 1.1.1970, Lhota");
    rows[2].documentNumber = QStringLiteral("ab123456");
    rows[2].officer = QStringLiteral("Eva Malá");
    rows[3].officer = QStringLiteral("Eva Malá");
    rows[3].applicant = QStringLiteral("Sleva 100%");
    // Found by "100%" only if the percent sign were a wildcard.
    rows[1].applicant = QStringLiteral("Dům 1005");
    rows[0].applicant = QStringLiteral("Firma \"Alfa\" s.r.o.");
    rows[0].documentNumber = QStringLiteral("XYZY ZYX");
    journal.add(rows);
    QCOMPARE(numbersOf(journal.entries(filter)), numbers);
    // A page of the same rows.
    QCOMPARE(numbersOf(journal.entries(filter, 1, 2)), numbers.mid(1, 2));
    // The same without the index, as a journal of an earlier version is read
    // by a connection that does not build it.
    runSql(DataDir::journalFile(), kWithoutIndex);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(DataDir::journalFile());
        QVERIFY(db.open());
        QCOMPARE(numbersOf(Journal::entries(QStringLiteral("plain"), DataDir::journalFile(), filter, 0, -1)),
                 numbers);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
}

// Whatever writes the rows (this program, another one, an earlier version),
// a filter finds exactly the rows whose text holds it.
void TestJournal::filterAgreesWithTheRowsWhoeverWroteThem() {
    SettingsStore s(DataDir::settingsFile());
    const QString path = DataDir::journalFile();
    Journal journal(path, 0, s);
    // Few letters, so that three-letter pieces recur in many rows.
    const QString letters = QStringLiteral("aábcČdě ");
    QRandomGenerator random(11);
    auto text = [&](int length) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += letters[random.bounded(int(letters.size()))];
        return t;
    };
    QList<JournalEntry> rows;
    for (int n = 1; n <= 300; ++n) {
        rows << row(n, 2026, JournalEntry::State::Printed,
                    QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(n * 60));
        rows.last().applicant = text(14);
    }
    journal.add(rows);
    runSql(path,
           {"UPDATE vydana SET hledani = 'přepsáno ' || id WHERE id % 7 = 0",
            "DELETE FROM vydana WHERE id % 5 = 0",
            "INSERT INTO vydana (cas, druh, oznaceni, kniha, cislo, rok, pozice, overujici, zadatel, doklad, "
            "udaje, citac, citac_pred, citac_po, stav, hledani) SELECT cas, druh, oznaceni, kniha, 999, rok, "
            "pozice, overujici, zadatel, doklad, udaje, citac, citac_pred, citac_po, stav, 'vloženo jinde "
            "abč' FROM vydana WHERE id = 1"});
    // Kept by the triggers whoever writes.
    QCOMPARE(indexFinds(path, QStringLiteral("\"vlo\" AND \"jin\"")), QList<int>{999});
    QCOMPARE(indexFinds(path, QStringLiteral("\"psá\"")).size(), 300 / 7 - 300 / 35);

    // What each filter must find: read from the rows themselves.
    QList<std::pair<qint64, QString>> stored;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT id, hledani FROM vydana ORDER BY id DESC")));
        while (q.next())
            stored << std::pair(q.value(0).toLongLong(), q.value(1).toString());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    QStringList filters{QStringLiteral("přepsáno 14"), QStringLiteral("VLOŽENO"), QStringLiteral("abč")};
    for (int i = 0; i < 40; ++i) {
        const QString& source = stored[random.bounded(int(stored.size()))].second;
        const int length = 1 + random.bounded(6);
        filters << source.mid(random.bounded(int(source.size() - length)), length).toUpper();
    }
    for (int i = 0; i < 20; ++i)
        filters << text(3 + random.bounded(3));
    for (const QString& filter : filters) {
        QList<qint64> expected;
        for (const auto& [id, searched] : stored)
            if (searched.contains(filter.trimmed().toLower()))
                expected << id;
        QList<qint64> found;
        for (const JournalEntry& e : journal.entries(filter))
            found << e.id;
        QVERIFY2(found == expected, qPrintable(filter));
    }
}

void TestJournal::olderJournalGetsTheFilterIndex_data() {
    QTest::addColumn<QStringList>("change");
    QTest::newRow("a journal of an earlier version") << kWithoutIndex;
    // As an SQLite without full-text search leaves it.
    QTest::newRow("the index without its triggers")
        << QStringList{"DROP TRIGGER vydana_hledani_vlozeni", "DROP TRIGGER vydana_hledani_smazani",
                       "DROP TRIGGER vydana_hledani_zmena"};
}

// Opening builds the index from the rows, those written without it too,
// and leaves every row as it was.
void TestJournal::olderJournalGetsTheFilterIndex() {
    QFETCH(QStringList, change);
    SettingsStore s(DataDir::settingsFile());
    const QString path = DataDir::journalFile();
    {
        Journal journal(path, 0, s);
        QList<JournalEntry> rows;
        for (int n = 1; n <= 3; ++n)
            rows << row(n, 2026, JournalEntry::State::Printed, QDateTime(QDate(2026, 3, n), QTime(9, 0)));
        journal.add(rows);
    }
    runSql(path, change);
    // A row written meanwhile, by a program that keeps no index.
    runSql(path,
           {"INSERT INTO vydana (cas, druh, oznaceni, kniha, cislo, rok, pozice, overujici, zadatel, doklad, "
            "udaje, citac, citac_pred, citac_po, stav, hledani) SELECT cas, druh, 'A/4/2026', kniha, 4, rok, "
            "pozice, overujici, 'Jiný Program', doklad, udaje, citac, citac_pred, citac_po, stav, "
            "'a/4/2026' || char(10) || 'jiný program' FROM vydana WHERE id = 1"});
    const QStringList before = storedRows(path);
    QCOMPARE(before.size(), 4);
    Journal journal(path, 0, s);
    QCOMPARE(storedRows(path), before);
    QCOMPARE(numbersOf(journal.entries(QStringLiteral("jiný progr"))), QList<int>{4});
    QCOMPARE(numbersOf(journal.entries(QStringLiteral("a/2/2026"))), QList<int>{2});
    // The index holds every row, and its triggers are back: a new row is in it.
    QCOMPARE(indexFinds(path, QStringLiteral("\"a/4\" AND \"rog\"")), QList<int>{4});
    QCOMPARE(indexFinds(path, QStringLiteral("\"/20\"")), (QList<int>{1, 2, 3, 4}));
    QList<JournalEntry> next{
        row(5, 2026, JournalEntry::State::Printed, QDateTime(QDate(2026, 3, 5), QTime(9, 0)))};
    journal.add(next);
    QCOMPARE(indexFinds(path, QStringLiteral("\"a/5\"")), QList<int>{5});
}

// The window asks for a filter's rows and goes on at once while they are
// read, even when another program holds the journal; an answer to an older
// filter, rows or a failure, never replaces the newer one.
void TestJournal::windowFilterNeverWaitsNorShowsAnOlderAnswer() {
    SettingsStore s(DataDir::settingsFile());
    const QString path = DataDir::journalFile();
    Journal journal(path, 0, s);
    QList<JournalEntry> rows;
    for (int n = 1; n <= 4; ++n)
        rows << row(n, 2026, JournalEntry::State::Printed, QDateTime(QDate(2026, 3, n), QTime(9, 0)));
    journal.add(rows);
    JournalModel model([&journal]() -> Journal& { return journal; }, nullptr);
    QStringList errors;
    QList<QList<int>> shown;
    QObject::connect(&model, &JournalModel::failed, [&errors](const QString& e) { errors << e; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
        QList<int> numbers;
        for (int r = 0; r < model.rowCount(); ++r)
            numbers << model.entryAt(r).number;
        shown << numbers;
    });
    // The journal's own connection lets go of the file (as between two uses),
    // so that another program can hold it so that no one can read it.
    for (const QString& name : QSqlDatabase::connectionNames())
        if (name.startsWith(QStringLiteral("journal-")))
            QSqlDatabase::database(name, false).close();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(hold.exec(QStringLiteral("UPDATE poznamky SET text = text")));
        QElapsedTimer asked;
        asked.start();
        model.reload(QStringLiteral("A/1/"));
        QVERIFY2(asked.elapsed() < 200, qPrintable(QString::number(asked.elapsed())));
        QVERIFY(model.loading());
        QTest::qWait(400); // its reading waits for the lock
        model.reload(QStringLiteral("A/2/"));
        QTest::qWait(600);
        QVERIFY(shown.isEmpty());
        QVERIFY(hold.exec(QStringLiteral("COMMIT")));
        hold.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), 15000);
    QCOMPARE(shown, QList<QList<int>>{{2}});
    QCOMPARE(model.filter(), QStringLiteral("A/2/"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}

// A journal set aside while the window reads: the reading says so, and no
// empty journal is left in its place (nor one readable by others).
void TestJournal::readingThreadMakesNoJournal() {
    const QString path = DataDir::journalFile();
    QVERIFY(!QFileInfo::exists(path));
    JournalSearch search(path);
    QString error;
    quint64 answered = 0;
    QObject::connect(&search, &JournalSearch::found,
                     [&](quint64 ticket, const QList<JournalEntry>&, const QString& e) {
                         answered = ticket;
                         error = e;
                     });
    const quint64 ticket = search.find(QStringLiteral("A/1/"), 0, 10);
    QTRY_COMPARE(answered, ticket);
    QVERIFY2(error.startsWith(
                 QStringLiteral("Deník vydaných čísel %1 nelze otevřít").arg(QDir::toNativeSeparators(path))),
             qPrintable(error));
    QVERIFY(!QFileInfo::exists(path));
}

// A journal some program left open (its write-ahead log still holds
// writes) is checked whole, even when the file itself looks as this
// program left it.
void TestJournal::damageUnderALeftOpenJournalIsFound() {
    const QString path = DataDir::journalFile();
    {
        SettingsStore s(DataDir::settingsFile());
        Journal journal(path, 10, s);
        RecordingJob job;
        for (int i = 0; i < 40; ++i)
            printCopies(s, journal, {1, 2, 3, 4, 5, 6}, Key::bookCounter(1).integer(s), job);
    }
    QVERIFY(QFileInfo::exists(Journal::checkedStampPath(path)));
    const QDateTime changed = QFileInfo(path).lastModified();
    overwriteARowPage(path, QStringLiteral("A/135/2026"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    other.setDatabaseName(path);
    QVERIFY(other.open());
    QSqlQuery(other).exec(QStringLiteral("INSERT INTO poznamky (text) VALUES ('jinde')"));
    QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    SettingsStore s(DataDir::settingsFile());
    try {
        Journal journal(path, 10, s);
        QFAIL("a damaged journal was opened");
    } catch (const JournalError& e) {
        QCOMPARE(int(e.problem()), int(JournalError::Problem::Damaged));
        QVERIFY2(e.message().contains(QStringLiteral("databáze je porušená")), qPrintable(e.message()));
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

void TestJournal::oldRowsGoAfterTheirYears() {
    SettingsStore s(DataDir::settingsFile());
    {
        Journal journal(DataDir::journalFile(), 0, s);
        const QDateTime now = QDateTime::currentDateTime();
        QList<JournalEntry> rows{row(1, 2015, JournalEntry::State::Printed, now.addYears(-11)),
                                 row(2, 2017, JournalEntry::State::Printed, now.addYears(-9)),
                                 row(3, 2026, JournalEntry::State::Printed, now)};
        journal.add(rows);
    }
    QCOMPARE(Journal(DataDir::journalFile(), 0, s).entries().size(), 3); // 0 keeps everything
    QList<int> kept;
    for (const JournalEntry& e : Journal(DataDir::journalFile(), 10, s).entries())
        kept << e.number;
    QCOMPARE(kept, QList<int>({3, 2}));
}

void TestJournal::readableByItsOwnerOnly() {
#ifdef Q_OS_WIN
    QSKIP("Windows has no mode bits; the journal lies in the user's own %APPDATA%, which others cannot read");
#endif
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    RecordingJob job;
    printCopies(s, journal, {1}, 15, job);
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        struct stat st {};
        QVERIFY2(::stat(QFile::encodeName(DataDir::journalFile() + suffix).constData(), &st) == 0,
                 qPrintable(suffix));
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }
    // A file made readable by others (a restored backup, say) is closed again.
    QFile::setPermissions(DataDir::journalFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadOther | QFileDevice::ReadGroup);
    Journal again(DataDir::journalFile(), 10, s);
    QCOMPARE(
        int(QFile::permissions(DataDir::journalFile()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)),
        0);
}

// A reprint from the journal draws exactly what the first print drew at
// that position, even when the settings have changed since.
void TestJournal::reprintDrawsTheSameClause() {
    SettingsStore s(DataDir::settingsFile());
    Journal journal(DataDir::journalFile(), 10, s);
    RecordingJob first;
    JournalRecorder recorder(journal);
    ClauseBatch(s, ClauseKind::Legalization, {4}, journalFields(15, 40))
        .run(first, legalParticulars(), ClauseBatch::Mode::Print, &recorder);
    const QByteArray settingsBefore = readBytes(DataDir::settingsFile());

    Key::place().write(s, QStringLiteral("Jiné Město"));
    const JournalEntry e = *journal.entry(journal.entries().first().id);
    QCOMPARE(e.applicant, legalParticulars().applicant);
    QCOMPARE(e.documentNumber, QStringLiteral("123456789"));
    const std::optional<ClauseParticulars> particulars = particularsFromJson(e.kind, e.particulars);
    QVERIFY(particulars);
    RecordingJob again;
    drawAgain(again, SheetGeometry::read(s), {ReprintedClause{4, *particulars, e.designation}});
    QVERIFY(again.finished);
    QCOMPARE(runsOf(again.surface), runsOf(first.surface));
    QVERIFY(!runsOf(again.surface).isEmpty());
    QCOMPARE(Key::sharedCounter().text(s), QStringLiteral("41"));
    Q_UNUSED(settingsBefore);
    QVERIFY(!particularsFromJson(ClauseKind::Legalization, particularsToJson(copyParticulars())));
}

void TestJournal::csvForCzechSpreadsheets_data() {
    QTest::addColumn<QString>("officer");
    QTest::addColumn<QString>("cell"); // as the file has it
    QTest::newRow("plain") << "Eva Malá"
                           << "Eva Malá";
    QTest::newRow("a formula") << "=HYPERLINK(\"http://x\";\"y\")"
                               << "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"";
    QTest::newRow("plus") << "+420 123"
                          << "'+420 123";
    QTest::newRow("minus") << "-1+1"
                           << "'-1+1";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx"
                         << "'\tx";
    QTest::newRow("carriage return") << "\rx"
                                     << "\"'\rx\"";
    QTest::newRow("a semicolon alone") << ";"
                                       << "\";\"";
    QTest::newRow("quotes") << "Jan \"Honza\" Novák"
                            << "\"Jan \"\"Honza\"\" Novák\"";
    QTest::newRow("a minus inside") << "Malá-Nová"
                                    << "Malá-Nová";
}

// Cells a spreadsheet would take for a formula begin with an apostrophe;
// the book column holds the book's designation; the subject is worded as
// the clause words it.
void TestJournal::csvForCzechSpreadsheets() {
    QFETCH(QString, officer);
    QFETCH(QString, cell);
    JournalEntry a =
        row(7, 2026, JournalEntry::State::Printed, QDateTime(QDate(2026, 12, 11), QTime(10, 15)));
    a.kind = ClauseKind::Legalization;
    a.designation = QStringLiteral("7/2026");
    a.book = QStringLiteral("0");
    a.applicant = QStringLiteral("Jan Novák; Brno");
    a.officer = officer;
    JournalEntry b =
        row(16, 2026, JournalEntry::State::Reprinted, QDateTime(QDate(2026, 12, 1), QTime(8, 5)));
    b.bookText = QStringLiteral("A");
    b.officer = QStringLiteral("Zoz Azira");
    const QByteArray csv = journalCsv({a, b});
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF") +
        (QStringLiteral("Datum a čas;Druh;Označení;Kniha;Pořadové číslo;Rok;Pozice;Ověřující;Žadatel nebo "
                        "listina;Stav\r\n11.12.2026 10:15;legalizace;7/2026;;7;2026;1;") +
         cell +
         QStringLiteral(
             ";\"Jan Novák; Brno\";vytištěno\r\n01.12.2026 08:05;vidimace;A/16/2026;A;16;2026;1;Zoz "
             "Azira;kopie, obsahující 2 stran;vytištěno znovu\r\n"))
            .toUtf8();
    QCOMPARE(csv, expected);
}

// kill -9 at random moments of printing: after each, the next start finds
// every number below the counter exactly once among the issued rows.
void TestJournal::killedWhilePrintingLeavesNoNumberTwice() {
    const QString child = qEnvironmentVariable("LORVENA_CRASH_CHILD");
    QVERIFY2(QFile::exists(child), "the crash child is not built");
    QRandomGenerator random(20261211);
    int rowsSeen = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess p;
        p.start(child, {});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForReadyRead(10000)); // "ready": the journal is open
        QTest::qWait(20 + int(random.bounded(250)));
        p.kill();
        QVERIFY(p.waitForFinished());

        SettingsStore s(DataDir::settingsFile());
        Journal journal(DataDir::journalFile(), 0, s);
        const int counter = Key::bookCounter(1).integer(s);
        QList<int> issued;
        for (const JournalEntry& e : journal.entries())
            if (e.state != JournalEntry::State::NotPrinted)
                issued << e.number;
        std::sort(issued.begin(), issued.end());
        QList<int> expected;
        for (int n = 15; n < counter; ++n)
            expected << n;
        QCOMPARE(issued, expected);
        rowsSeen = int(journal.entries().size());
    }
    QVERIFY2(rowsSeen > 12, "the child printed too little to show anything");
}

// In the window: a number printed already is printed again only after OK,
// and the field then shows the next number never issued; "Zrušit" prints
// and writes nothing; "Pokračovat od N" prints N instead.
void TestJournal::windowQuestionBeforeReissue() {
    QTemporaryDir out;
    auto f = createWindows();
    const QString pdf = printToPdf(*f, out.filePath("tisk.pdf"));
    child<QSpinBox>(f, "SpinEdit5")->setValue(2026);
    BookWindowCloser closer(*f);
    mark(*f, {1, 2});
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 15);
    QCOMPARE(printAnswering(*f), QString());
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(readSetting("Knihy", "cisloKniha1"), QStringLiteral("17"));

    QFile::remove(pdf);
    const QByteArray settingsBefore = readBytes(DataDir::settingsFile());
    child<QSpinBox>(f, "SpinEdit2")->setValue(15);
    mark(*f, {3});
    {
        MessageBoxAnswerer cancel(QStringLiteral("Zrušit"));
        QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
        QCOMPARE(cancel.texts.size(), 1);
        QVERIFY2(cancel.texts[0].startsWith(QStringLiteral("Číslo A/15/2026 již bylo vydáno ")) &&
                     cancel.texts[0].endsWith(QStringLiteral(" (vidimace). Vytisknout je znovu?")),
                 qPrintable(cancel.texts[0]));
    }
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(readBytes(DataDir::settingsFile()), settingsBefore);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 15);
    QCOMPARE(f->journal().entries().size(), 2);
    {
        MessageBoxAnswerer ok;
        QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
        QCOMPARE(ok.texts.size(), 1);
    }
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(f->journal().entries().size(), 3);
    QCOMPARE(f->journal().entries().first().designation, QStringLiteral("A/15/2026"));
    QCOMPARE(f->journal().entries().first().state, JournalEntry::State::Reprinted);
    // The reprint does not take the counter back: A/16 is not offered next.
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 17);
    QCOMPARE(readSetting("Knihy", "cisloKniha1"), QStringLiteral("17"));

    // The clerk goes on from the next free number instead.
    QFile::remove(pdf);
    child<QSpinBox>(f, "SpinEdit2")->setValue(16);
    mark(*f, {4});
    {
        MessageBoxAnswerer goOn(QStringLiteral("Pokračovat od 17"));
        QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
        QCOMPARE(goOn.texts.size(), 1);
        QVERIFY2(goOn.texts[0].startsWith(QStringLiteral("Číslo A/16/2026 již bylo vydáno ")),
                 qPrintable(goOn.texts[0]));
    }
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(f->journal().entries().first().designation, QStringLiteral("A/17/2026"));
    QCOMPARE(f->journal().entries().first().state, JournalEntry::State::Printed);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 18);
    QCOMPARE(readSetting("Knihy", "cisloKniha1"), QStringLiteral("18"));
}

// A damaged journal at TISK: named in Czech, with the choice to set it
// aside. "Zrušit" prints nothing; setting it aside keeps the file beside
// the new journal, the counters go on, and the journal window says where
// the old one went.
void TestJournal::windowSetsADamagedJournalAside() {
    QTemporaryDir out;
    QVERIFY(writeBytes(DataDir::journalFile(), QByteArray(4096, 'x')));
    auto f = createWindows();
    const QString pdf = printToPdf(*f, out.filePath("tisk.pdf"));
    child<QSpinBox>(f, "SpinEdit5")->setValue(2026);
    BookWindowCloser closer(*f);
    const QByteArray settingsBefore = readBytes(DataDir::settingsFile());
    mark(*f, {1});
    {
        MessageBoxAnswerer cancel(QStringLiteral("Zrušit"));
        QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
        QCOMPARE(cancel.texts.size(), 1);
        QVERIFY2(cancel.texts[0].startsWith(
                     QStringLiteral("Deník vydaných čísel %1 je poškozen: soubor není databáze deníku.")
                         .arg(QDir::toNativeSeparators(DataDir::journalFile()))),
                 qPrintable(cancel.texts[0]));
        QVERIFY(!cancel.texts[0].contains(QStringLiteral("Unable to write")));
    }
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(readBytes(DataDir::settingsFile()), settingsBefore);
    QCOMPARE(readBytes(DataDir::journalFile()), QByteArray(4096, 'x'));
    {
        MessageBoxAnswerer setAside(QStringLiteral("Odložit a začít nový deník"));
        QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
        QCOMPARE(setAside.texts.size(), 1);
    }
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(readSetting("Knihy", "cisloKniha1"), QStringLiteral("16"));
    const QStringList aside =
        QDir(DataDir::directory()).entryList({QStringLiteral("denik-odlozeny-*.sqlite")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    const QString asidePath = DataDir::directory() + u'/' + aside[0];
    QCOMPARE(readBytes(asidePath), QByteArray(4096, 'x'));
    QCOMPARE(f->journal().entries().size(), 1);

    f->Denik1Click();
    QVERIFY(f->Form6 && f->Form6->isVisible());
    auto* remarks = child<QLabel>(f->Form6, "Label2");
    QVERIFY(remarks->isVisible());
    QVERIFY2(remarks->text().startsWith(QStringLiteral("Starší deník byl ")) &&
                 remarks->text().contains(
                     QStringLiteral(" odložen jako %1").arg(QDir::toNativeSeparators(asidePath))),
             qPrintable(remarks->text()));
    f->Form6->close();
}

void TestJournal::windowListsFiltersReprintsAndExports() {
    QTemporaryDir out;
    auto f = createWindows();
    const QString pdf = printToPdf(*f, out.filePath("tisk.pdf"));
    BookWindowCloser closer(*f);
    child<QSpinBox>(f, "SpinEdit5")->setValue(2026);
    child<QSpinBox>(f, "SpinEdit6")->setValue(2026);
    mark(*f, {1, 2});
    QCOMPARE(printAnswering(*f), QString());
    // A legalization straight into the journal, as a clerk's earlier print.
    QList<JournalEntry> legal{row(40, 2026, JournalEntry::State::Printed, QDateTime::currentDateTime())};
    legal[0].kind = ClauseKind::Legalization;
    legal[0].designation = QStringLiteral("40/2026");
    legal[0].applicant = legalParticulars().applicant;
    legal[0].particulars = particularsToJson(legalParticulars());
    f->journal().add(legal);

    QAction* open = f->menuBar()->findChild<QAction*>(QStringLiteral("Denik1"));
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("&Deník vydaných čísel"));
    open->trigger();
    TForm6* journal = f->Form6;
    QVERIFY(journal && journal->isVisible());
    QCOMPARE(journal->windowTitle(), QStringLiteral("Deník vydaných čísel"));
    auto* grid = child<QTableView>(journal, "Grid1");
    QCOMPARE(grid->model()->rowCount(), 3);
    auto cell = [grid](int r, int c) { return grid->model()->index(r, c).data().toString(); };
    QCOMPARE(cell(0, JournalModel::Designation), QStringLiteral("40/2026")); // newest first
    QCOMPARE(cell(1, JournalModel::Designation), QStringLiteral("A/16/2026"));
    QCOMPARE(cell(1, JournalModel::Kind), QStringLiteral("vidimace"));
    QCOMPARE(cell(1, JournalModel::State), QStringLiteral("vytištěno"));
    QCOMPARE(cell(0, JournalModel::Subject), legalParticulars().applicant);

    auto* filter = child<QLineEdit>(journal, "Edit1");
    filter->setText(QStringLiteral("novák"));
    QTRY_COMPARE(grid->model()->rowCount(), 1);
    filter->clear();
    QTest::keyClicks(filter, QStringLiteral("A/15"));
    QTRY_COMPARE(grid->model()->rowCount(), 1);
    filter->setText(QDate::currentDate().toString(QStringLiteral("d.M.yyyy")));
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    filter->clear();
    QTRY_COMPARE(grid->model()->rowCount(), 3);

    // Reprint A/15/2026 on position 7: no number is issued, a reprint row is written.
    const QString counterBefore = readSetting("Knihy", "cisloKniha1");
    QFile::remove(pdf);
    grid->selectRow(2);
    {
        MessageBoxAnswerer answerer;
        mark(*f, {6, 7});
        child<QPushButton>(journal, "Button1")->click();
        QCOMPARE(answerer.texts.size(), 1); // two marked for one entry
        QVERIFY(!QFile::exists(pdf));
        mark(*f, {7});
        grid->selectRow(2);
        child<QPushButton>(journal, "Button1")->click();
        QCOMPARE(answerer.texts.size(), 1);
    }
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(readSetting("Knihy", "cisloKniha1"), counterBefore);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 17);
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(cell(0, JournalModel::Designation), QStringLiteral("A/15/2026"));
    QCOMPARE(cell(0, JournalModel::State), QStringLiteral("vytištěno znovu"));
    QCOMPARE(f->journal().entries().first().position, 7);
    QCOMPARE(readSetting("App", "last printed"), QStringLiteral("7"));

    // Export: the file dialog is answered with a path in a folder of the test's own.
    const QString csv = out.filePath("denik.csv");
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&answer, csv] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        answer.stop();
        // As the clerk would: the folder chosen, then the name typed.
        dialog->setDirectory(QFileInfo(csv).absolutePath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QFileInfo(csv).fileName());
        static_cast<QDialog*>(dialog)->accept();
    });
    answer.start();
    child<QPushButton>(journal, "Button2")->click();
    const QByteArray bytes = readBytes(csv);
    QVERIFY2(
        bytes.startsWith(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Datum a čas;Druh;Označení").toUtf8()),
        bytes.left(60).toHex().constData());
    QCOMPARE(bytes.count("\r\n"), 5);

    child<QPushButton>(journal, "Button3")->click();
    QVERIFY(!journal->isVisible());
}

// Another program holds the journal while the clerk prints: a window says
// what waits, the program keeps answering, and "Zrušit" ends the print with
// nothing printed or stored.
void TestJournal::windowWaitsForALockedJournal() {
    QTemporaryDir out;
    auto f = createWindows();
    const QString pdf = printToPdf(*f, out.filePath("tisk.pdf"));
    child<QSpinBox>(f, "SpinEdit5")->setValue(2026);
    BookWindowCloser closer(*f);
    mark(*f, {1});
    QCOMPARE(printAnswering(*f), QString());
    QVERIFY(QFile::exists(pdf));
    QFile::remove(pdf);
    const QByteArray settingsBefore = readBytes(DataDir::settingsFile());
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(DataDir::journalFile());
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        QString told;
        int ticks = 0;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* wait = f->findChild<QProgressDialog*>(QStringLiteral("JournalWait"));
            if (!wait || !wait->isVisible())
                return;
            told = wait->labelText();
            // A few rounds of the event loop pass while it waits: the program answers.
            if (++ticks == 5)
                wait->cancel();
        });
        watch.start();
        MessageBoxAnswerer answerer;
        mark(*f, {2});
        QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
        QVERIFY2(told.startsWith(QStringLiteral("Deník vydaných čísel %1 používá jiný program.")
                                     .arg(QDir::toNativeSeparators(DataDir::journalFile()))) &&
                     told.contains(QStringLiteral("Tisk čeká na zápis vydaných čísel do deníku.")),
                 qPrintable(told));
        QCOMPARE(ticks, 5);
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(answerer.texts[0].contains(QStringLiteral("používá jiný program")),
                 qPrintable(answerer.texts[0]));
        hold.exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(readBytes(DataDir::settingsFile()), settingsBefore);
    QCOMPARE(f->journal().entries().size(), 1);
}

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
