/*
 * Tests the numbered clause batch. A ClauseBatch is built over a settings store, a clause kind,
 * sheet positions and the window's number fields. It issues designations, stores the counters and
 * the last printed position, and draws each clause on a RecordingJob, or only previews them. Each
 * test starts from a fresh sandbox seeded by writeOffice, and the Listener's at hook lets a test
 * act at a chosen moment of a run: failing a draw, moving the data directory away, or running a
 * second batch from another store on the same file. The checks compare the settings file before
 * and after, the order of reported events, and the recorded runs and images, including a sheet
 * drawn ahead by previewClauses and replayed by print.
 */
#include "TestSupport.h"

#include "base/AppError.h"
#include "clauses/ClauseBatch.h"
#include "clauses/SheetPreview.h"
#include "printing/SheetGeometry.h"
#include "settings/FirstStart.h"
#include "settings/SettingsStore.h"
#include "support/RecordingJob.h"

#include <QFile>
#include <QImage>
#include <functional>

namespace {

// The settings of an office in its first days: the values of a first start,
// copy verifications in book 1 ("A", next number 15), legalizations without
// a book (shared counter 40), position 2 printed last.
void writeOffice() {
    // The directory is created first so that the ini file can be written into it.
    QDir().mkpath(DataDir::directory());
    QVERIFY(
        writeWindowsIni(DataDir::settingsFile(),
                        {"[App]", "last printed=2", "[Knihy]", "Kniha1=A", "cisloKniha1=15", "[Cislovani]",
                         "VybranaKniha-Vidimace=1", "VybranaKniha-Legalizace=0", "Vidimace-legalizace=40",
                         "[DPJ]", "SchvaleniCisloUsneseni=3/2024", "SchvaleniDatumUsneseni=1.2.2024"}));
    // Opens the file just written, so writeFirstStartValues writes into the same settings.
    SettingsStore store(DataDir::settingsFile());
    writeFirstStartValues(store);
}

// Builds the window's number fields: the next copy-verification and legalization numbers, both
// with the same fixed year that the expected designations end in.
OrderNumbers fields(int copy, int legal) {
    OrderNumbers n;
    n.copyVerification = copy;
    n.legalization = legal;
    n.copyVerificationYear = 2025;
    n.legalizationYear = 2025;
    return n;
}

// Returns filled-in particulars for each kind. Approval leaves the switch by break, so its
// particulars are built after the switch; that code also gives a return for a value outside the
// enumerators.
ClauseParticulars particularsOf(ClauseKind kind) {
    switch (kind) {
    case ClauseKind::CopyVerification: {
        CopyVerificationParticulars p;
        p.date = QDate(2025, 3, 14);
        p.officer = QStringLiteral("Zoz Azira");
        return p;
    }
    case ClauseKind::Legalization: {
        LegalizationParticulars p;
        p.applicant = QStringLiteral("Jan Novák, 07.03.1985, Brno");
        p.address = QStringLiteral("Brno");
        p.documentNumber = QStringLiteral("123456789");
        p.date = QDate(2025, 3, 14);
        return p;
    }
    case ClauseKind::Intention: {
        IntentionParticulars p;
        p.number = QStringLiteral("7/2025");
        p.resolutionNumber = QStringLiteral("12/2025");
        return p;
    }
    case ClauseKind::Approval:
        break;
    }
    ApprovalParticulars p;
    p.statement = QStringLiteral("Schváleno usnesením");
    p.resolutionNumber = QStringLiteral("9/2025");
    p.resolutionDate = QDate(2025, 5, 6);
    return p;
}

// Reads one key as text. A missing key comes back as "<absent>", so a comparison can tell an
// absent key from an empty or changed one.
QString setting(const SettingsStore& s, const char* section, const char* key) {
    return s.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<absent>"));
}

// Records what the batch reports, and can act at any of its moments.
struct Listener : BatchListener {
    // Every reported event in order, as the texts the tests compare against.
    QStringList events;
    // Optional hook run after each event is recorded. It sees the event already in events and can
    // change the job or the files, or start another batch, at exactly that moment.
    std::function<void(const QString&)> at;
    void note(const QString& event) {
        events << event;
        if (at)
            at(event);
    }
    void issuing(const BatchSummary&) override { note(QStringLiteral("issuing")); }
    void issued(const BatchSummary&) override { note(QStringLiteral("issued")); }
    // index counts labels in the batch from 0 and position is the sheet position, so positions {1,
    // 2, 5} give drawn 0:1, drawn 1:2 and drawn 2:5.
    void positionDrawn(int index, int position) override {
        note(QStringLiteral("drawn %1:%2").arg(index).arg(position));
    }
    void printed(const BatchSummary&) override { note(QStringLiteral("printed")); }
    void rolledBack(const BatchSummary&) override { note(QStringLiteral("rolled back")); }
};

// Positions 1 to count, e.g. 3 gives {1, 2, 3}; 0 gives an empty list.
QList<int> firstPositions(int count) {
    QList<int> out;
    for (int n = 1; n <= count; ++n)
        out << n;
    return out;
}

// True when a run with exactly this text starts inside a box 2000 wide and 1000 high whose
// top-left is origin. A designation therefore counts as drawn on a label only if it lands in that
// label's area.
bool drewRunAt(const RecordingSurface& surface, QPoint origin, const QString& text) {
    for (const RecordedRun& r : surface.runs())
        if (r.text == text && r.y >= origin.y() && r.y < origin.y() + 1000 && r.x >= origin.x() &&
            r.x < origin.x() + 2000)
            return true;
    return false;
}

// Metrics of another printer: wider text than the job measures, so that a
// clause drawn again on the job lands elsewhere than one replayed.
class WideMetrics : public RecordingSurface {
public:
    // One and a half times the recorded width, multiplied before dividing so that a width of 5
    // gives 7 and not 5.
    int textWidth(const QString& text) const override { return RecordingSurface::textWidth(text) * 3 / 2; }
};

// Runs the batch for printing, straight or as a sheet drawn ahead.
BatchSummary printBatch(SettingsStore& s, ClauseBatch& batch, SheetJob& job, ClauseKind kind, bool drawnAhead,
                        BatchListener* listener) {
    // Straight printing: the batch draws each clause on the job itself.
    if (!drawnAhead)
        return batch.run(job, particularsOf(kind), ClauseBatch::Mode::Print, listener);
    // Drawn ahead: the sheet is laid out with metrics wider than the job's, then print replays
    // that sheet on the job. Each failure case therefore runs through both paths.
    WideMetrics metrics;
    const SheetPreview sheet = previewClauses(s, batch, particularsOf(kind), metrics);
    return batch.print(job, sheet.drawnSheet(), listener);
}

} // namespace

class TestBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Each test gets a new sandboxed data directory and the same office settings, so counters
        // and files never carry over between tests.
        m_box = std::make_unique<AppDataSandbox>();
        writeOffice();
    }
    void cleanup() { m_box.reset(); }

    void printsAndStoresTheNumbers_data();
    void printsAndStoresTheNumbers();
    void failureGivesEverythingBack_data();
    void failureGivesEverythingBack();
    void rollbackKeepsAnotherCopysNumbers();
    void printReplaysTheDrawnSheet_data();
    void printReplaysTheDrawnSheet();
    void previewIssuesNothing();
    void bothKindsWithoutBookShareTheSequence();
    void municipalClausesIssueNoNumber();
    void numberFieldStopsAtItsLimit();

private:
    std::unique_ptr<AppDataSandbox> m_box;
};

void TestBatch::printsAndStoresTheNumbers_data() {
    // One label, a few labels, and twelve for a full sheet.
    QTest::addColumn<int>("labels");
    QTest::newRow("one label") << 1;
    QTest::newRow("three labels") << 3;
    QTest::newRow("a whole sheet") << 12;
}

// Copy verifications in book 1 from number 15: every label gets its own
// number, the book's counter and the field move past the last one, the
// legalization field (no book) stays.
void TestBatch::printsAndStoresTheNumbers() {
    QFETCH(int, labels);
    SettingsStore s(DataDir::settingsFile());
    ClauseBatch batch(s, ClauseKind::CopyVerification, firstPositions(labels), fields(15, 40));
    RecordingJob job;
    Listener listener;
    QStringList onDisk;
    // Opens a fresh store on the file at the issuing and issued moments and records the book's
    // counter, to see when the counters reach the disk.
    listener.at = [&](const QString& event) {
        if (event == u"issuing" || event == u"issued")
            onDisk << setting(SettingsStore(DataDir::settingsFile()), "Knihy", "cisloKniha1");
    };
    const BatchSummary summary =
        batch.run(job, particularsOf(ClauseKind::CopyVerification), ClauseBatch::Mode::Print, &listener);

    QVERIFY(job.started && job.finished);
    QCOMPARE(summary.issued.size(), labels);
    // With 3 labels the numbers 15, 16 and 17 are used, so the copy field comes back as 18 and the
    // legalization field stays at 40.
    QCOMPARE(summary.numbers, fields(15 + labels, 40));
    QCOMPARE(setting(s, "Knihy", "cisloKniha1"), QString::number(15 + labels));
    QCOMPARE(setting(s, "Cislovani", "Vidimace-legalizace"), QStringLiteral("40"));
    // The last position printed is the highest of positions 1..labels, e.g. 3.
    QCOMPARE(setting(s, "App", "last printed"), QString::number(labels));
    const SheetGeometry geometry = SheetGeometry::read(s);
    QStringList expectedEvents{QStringLiteral("issuing"), QStringLiteral("issued")};
    for (int i = 0; i < labels; ++i) {
        QCOMPARE(summary.issued[i].number, 15 + i);
        QCOMPARE(summary.issued[i].designation, QStringLiteral("A/%1/2025").arg(15 + i));
        // Label i sits at position i + 1, so its designation must appear in that position's text
        // area.
        QVERIFY2(drewRunAt(job.surface, geometry.textOrigin(i + 1), summary.issued[i].designation),
                 qPrintable(summary.issued[i].designation));
        expectedEvents << QStringLiteral("drawn %1:%2").arg(i).arg(i + 1);
    }
    expectedEvents << QStringLiteral("printed");
    QCOMPARE(listener.events, expectedEvents);
    // Nothing reaches the file before the numbers are all issued, and all of
    // them before the job starts.
    QCOMPARE(onDisk, (QStringList{"15", QString::number(15 + labels)}));
}

void TestBatch::failureGivesEverythingBack_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("rolledBack");
    QTest::addColumn<bool>("drawnAhead");
    // Each kind, printed straight or drawn ahead, meets each of four failures: the job refuses to
    // start, text drawing stops after the third label, the data directory is gone when the
    // counters are to be written, or the job refuses to finish.
    for (ClauseKind kind : {ClauseKind::CopyVerification, ClauseKind::Legalization, ClauseKind::Approval})
        for (bool ahead : {false, true}) {
            const QByteArray name = caption(kind).toUtf8() + (ahead ? ", drawn ahead" : "");
            QTest::newRow(name + ": job cannot start") << int(kind) << "start" << true << ahead;
            QTest::newRow(name + ": printer stops after the third label")
                << int(kind) << "third" << true << ahead;
            // When the counters cannot be written, no rollback is expected. The other three
            // failures come after the numbers are stored, and each expects one.
            QTest::newRow(name + ": counters cannot be written") << int(kind) << "store" << false << ahead;
            QTest::newRow(name + ": job cannot be handed over") << int(kind) << "finish" << true << ahead;
        }
}

// Whatever fails, the file ends byte for byte as before (counters, last
// printed, the remembered approval) and no field value comes back.
void TestBatch::failureGivesEverythingBack() {
    QFETCH(int, kind);
    QFETCH(QString, failure);
    QFETCH(bool, rolledBack);
    QFETCH(bool, drawnAhead);
    const QByteArray before = readBytes(DataDir::settingsFile());
    SettingsStore s(DataDir::settingsFile());
    // Five labels at positions 1, 2, 5, 6 and 7, so the third label is index 2 at position 5.
    ClauseBatch batch(s, ClauseKind(kind), {1, 2, 5, 6, 7}, fields(15, 40));

    RecordingJob job;
    job.refuseStart = failure == u"start";
    job.refuseFinish = failure == u"finish";
    Listener listener;
    // Once the third label (index 2, position 5) is reported, the next text run fails, so no
    // fourth drawn event follows.
    listener.at = [&](const QString& event) {
        if (failure == u"third" && event == u"drawn 2:5")
            job.surface.failNextText = true;
        // The data directory goes away (a network drive, say) just as the
        // counters are to be written.
        if (failure == u"store" && event == u"issuing")
            QVERIFY(QDir().rename(DataDir::directory(), m_box->root() + QStringLiteral("/away")));
    };
    bool thrown = false;
    try {
        printBatch(s, batch, job, ClauseKind(kind), drawnAhead, &listener);
    } catch (const AppError&) {
        thrown = true;
    }
    // The directory is moved back before the checks, so the byte comparison reads the file at its
    // usual path.
    if (failure == u"store")
        QVERIFY(QDir().rename(m_box->root() + QStringLiteral("/away"), DataDir::directory()));
    QFile::remove(DataDir::settingsFile() + QStringLiteral(".lock"));
    QVERIFY(thrown);
    QCOMPARE(listener.events.contains(QStringLiteral("rolled back")), rolledBack);
    QVERIFY(!listener.events.contains(QStringLiteral("printed")));
    // Only indexes 0 to 2 report as drawn; the fourth label never does.
    if (failure == u"third")
        QCOMPARE(listener.events.filter(QStringLiteral("drawn")).size(), 3);
    // The whole file, not single keys, must match the bytes read before the batch was built.
    QCOMPARE(readBytes(DataDir::settingsFile()), before);
}

// Two copies of the program on one data folder: copy A stores book 1's
// counter 15 -> 18 for three labels; before its job starts, copy B prints
// A/18 and A/19 (18 -> 20). A's job then fails: its rollback must not give
// back B's numbers, nor the position B printed last.
void TestBatch::rollbackKeepsAnotherCopysNumbers() {
    SettingsStore a(DataDir::settingsFile());
    SettingsStore b(DataDir::settingsFile());
    RecordingJob jobA;
    jobA.refuseStart = true;
    Listener listener;
    BatchSummary printedByB;
    listener.at = [&](const QString& event) {
        // B acts only once A has issued and stored its numbers, before A's job is asked to start.
        if (event != u"issued")
            return;
        // A's three labels moved the stored counter from 15 to 18, which B's store reads from the
        // file.
        QCOMPARE(setting(b, "Knihy", "cisloKniha1"), QStringLiteral("18"));
        RecordingJob jobB;
        // B's batch prints A/18 and A/19 at positions 7 and 8 and moves the counter to 20. A run
        // without a mode prints, as that counter shows.
        printedByB = ClauseBatch(b, ClauseKind::CopyVerification, {7, 8}, fields(18, 40))
                         .run(jobB, particularsOf(ClauseKind::CopyVerification));
    };
    bool failed = false;
    try {
        ClauseBatch(a, ClauseKind::CopyVerification, {1, 2, 3}, fields(15, 40))
            .run(jobA, particularsOf(ClauseKind::CopyVerification), ClauseBatch::Mode::Print, &listener);
    } catch (const AppError&) {
        failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(printedByB.issued.size(), 2);
    QCOMPARE(printedByB.issued[1].designation, QStringLiteral("A/19/2025"));
    QVERIFY(listener.events.contains(QStringLiteral("rolled back")));
    // The counter stays at B's 20 and last printed at B's 8, not A's 15 or the 2 the office
    // started with.
    QCOMPARE(setting(a, "Knihy", "cisloKniha1"), QStringLiteral("20"));
    QCOMPARE(setting(a, "App", "last printed"), QStringLiteral("8"));

    // A's window still shows 15: its next batch of five cannot print B's
    // numbers without a question.
    RecordingJob again;
    try {
        // The fields still say 15, but five labels would use 15 to 19, which are now behind the
        // stored counter 20. The batch therefore throws ReissueNeeded, listing numbers up to A/19,
        // instead of printing.
        ClauseBatch(a, ClauseKind::CopyVerification, firstPositions(5), fields(15, 40))
            .run(again, particularsOf(ClauseKind::CopyVerification));
        QFAIL("A/18 and A/19 were printed again without a question");
    } catch (const ReissueNeeded& e) {
        QCOMPARE(e.numbers().last().designation, QStringLiteral("A/19/2025"));
    }
    // The question comes before the job is started.
    QVERIFY(!again.started);
}

void TestBatch::printReplaysTheDrawnSheet_data() {
    QTest::addColumn<int>("kind");
    // bookRenamed gives the book another designation after the sheet is drawn and before it is
    // printed.
    QTest::addColumn<bool>("bookRenamed");
    QTest::newRow("copy verification") << int(ClauseKind::CopyVerification) << false;
    QTest::newRow("legalization") << int(ClauseKind::Legalization) << false;
    QTest::newRow("intention with the logo") << int(ClauseKind::Intention) << false;
    QTest::newRow("copy verification, book renamed since the drawing")
        << int(ClauseKind::CopyVerification) << true;
}

// The print puts on paper the sheet the overflow check read: the same runs
// in the same fonts at the same places, the logo among them in its turn,
// whatever the job's own metrics. Only designations that differ from the
// drawing's (another copy renamed the book meanwhile) draw the clauses again.
void TestBatch::printReplaysTheDrawnSheet() {
    QFETCH(int, kind);
    QFETCH(bool, bookRenamed);
    // Only the intention clause draws the logo, so only its row saves a 60 by 30 image where
    // DataDir::logoFile points.
    if (ClauseKind(kind) == ClauseKind::Intention) {
        QImage logo(60, 30, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        QVERIFY(logo.save(DataDir::logoFile(), "BMP"));
    }
    SettingsStore s(DataDir::settingsFile());
    const QList<int> positions{2, 5, 6};
    // Three labels at positions 2, 5 and 6, laid out with WideMetrics, which is wider than the
    // job's own metrics.
    ClauseBatch batch(s, ClauseKind(kind), positions, fields(15, 40));
    WideMetrics metrics;
    const SheetPreview sheet = previewClauses(s, batch, particularsOf(ClauseKind(kind)), metrics);
    // Renaming book 1 to B after drawing makes each designation differ from the drawn sheet's, so
    // the clauses must be drawn again.
    if (bookRenamed)
        s.WriteString(QStringLiteral("Knihy"), QStringLiteral("Kniha1"), QStringLiteral("B"));

    RecordingJob job;
    Listener listener;
    const BatchSummary summary = batch.print(job, sheet.drawnSheet(), &listener);
    QCOMPARE(listener.events,
             (QStringList{"issuing", "issued", "drawn 0:2", "drawn 1:5", "drawn 2:6", "printed"}));
    QVERIFY(job.started && job.finished);

    // What the job would show if it drew the clauses itself.
    RecordingJob own;
    // A preview on a second job draws the same clauses with the job's own metrics, giving the runs
    // a redraw would produce.
    batch.run(own, sheet.summary.drawn, ClauseBatch::Mode::Preview);
    const QList<RecordedRun>& runs = job.surface.runs();
    // Replayed or redrawn, the job must hold as many runs as its own drawing.
    QCOMPARE(runs.size(), own.surface.runs().size());
    bool placedByTheDrawing = false;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const DrawnRun& drawn = sheet.runs[i];
        // After a rename, each run must equal the redraw. Otherwise it must equal the drawn
        // sheet's run: its text, font and cell position.
        const RecordedRun& expected =
            bookRenamed ? own.surface.runs()[i]
                        : RecordedRun{drawn.text,      drawn.face,     drawn.pointSize, drawn.bold,
                                      drawn.strikeOut, drawn.cell.x(), drawn.cell.y()};
        QCOMPARE(runs[i].text, expected.text);
        QCOMPARE(QPoint(runs[i].x, runs[i].y), QPoint(expected.x, expected.y));
        QCOMPARE(runs[i].face, expected.face);
        QCOMPARE(runs[i].size, expected.size);
        QCOMPARE(runs[i].bold, expected.bold);
        QCOMPARE(runs[i].strikeOut, expected.strikeOut);
        // Set when some run's x differs from the job's own drawing, which shows that the replay
        // kept the drawing's places.
        placedByTheDrawing = placedByTheDrawing || runs[i].x != own.surface.runs()[i].x;
    }
    // The two metrics place some run apart, so the comparison above tells them apart.
    QCOMPARE(placedByTheDrawing, !bookRenamed);

    QCOMPARE(job.surface.images().size(), sheet.images.size());
    // Only the intention sheet has images. Each image keeps its place among the runs (runsBefore),
    // so the logo comes between the same runs as on the sheet.
    QCOMPARE(job.surface.images().isEmpty(), ClauseKind(kind) != ClauseKind::Intention);
    for (qsizetype i = 0; i < sheet.images.size(); ++i) {
        QCOMPARE(job.surface.images()[i].target, sheet.images[i].target);
        QCOMPARE(job.surface.images()[i].runsBefore, sheet.images[i].runsBefore);
        QCOMPARE(job.surface.images()[i].runsBefore, own.surface.images()[i].runsBefore);
    }

    const SheetGeometry geometry = SheetGeometry::read(s);
    // Label i stands at positions[i]. Copy verifications get A/15, A/16, A/17 (or B/... after the
    // rename); legalizations get 40, 41, 42 with the year.
    for (qsizetype i = 0; i < summary.issued.size(); ++i) {
        // Legalizations keep no book here: their sequence is the shared one from 40.
        const QString designation =
            ClauseKind(kind) == ClauseKind::Legalization
                ? QStringLiteral("%1/2025").arg(40 + i)
                : QStringLiteral("%1/%2/2025").arg(bookRenamed ? "B" : "A").arg(15 + i);
        QCOMPARE(summary.issued[i].designation, designation);
        QVERIFY2(drewRunAt(job.surface, geometry.textOrigin(positions[i]), designation),
                 qPrintable(designation));
    }
    // A numbered kind issues one designation per position; the intention issues none.
    QCOMPARE(summary.issued.size(), isNumbered(ClauseKind(kind)) ? positions.size() : 0);
}

// A preview draws what the print would, with the same designations, and
// leaves the file alone.
void TestBatch::previewIssuesNothing() {
    const QByteArray before = readBytes(DataDir::settingsFile());
    SettingsStore s(DataDir::settingsFile());
    RecordingJob previewJob;
    Listener listener;
    const BatchSummary preview =
        ClauseBatch(s, ClauseKind::Legalization, {4, 9}, fields(15, 40))
            .run(previewJob, particularsOf(ClauseKind::Legalization), ClauseBatch::Mode::Preview, &listener);
    // The preview wrote nothing: the file is unchanged byte for byte.
    QCOMPARE(readBytes(DataDir::settingsFile()), before);
    // A preview reports only the drawn positions, with no issuing, issued or printed events.
    QCOMPARE(listener.events, (QStringList{"drawn 0:4", "drawn 1:9"}));

    RecordingJob printJob;
    const BatchSummary printed = ClauseBatch(s, ClauseKind::Legalization, {4, 9}, fields(15, 40))
                                     .run(printJob, particularsOf(ClauseKind::Legalization));
    // Both runs start from the same fields, so the preview must show the very numbers the print
    // then uses, 40 and 41.
    QCOMPARE(preview.numbers, printed.numbers);
    QCOMPARE(preview.issued.size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(preview.issued[i].designation, printed.issued[i].designation);
    QCOMPARE(previewJob.surface.runs().size(), printJob.surface.runs().size());
    // Printing two legalizations moves the shared counter from 40 to 42.
    QCOMPARE(setting(s, "Cislovani", "Vidimace-legalizace"), QStringLiteral("42"));
}

void TestBatch::bothKindsWithoutBookShareTheSequence() {
    SettingsStore s(DataDir::settingsFile());
    // With book choice 0, copy verifications draw from the same shared counter as legalizations.
    s.WriteString(QStringLiteral("Cislovani"), QStringLiteral("VybranaKniha-Vidimace"), QStringLiteral("0"));
    RecordingJob job;
    const BatchSummary summary = ClauseBatch(s, ClauseKind::CopyVerification, {1, 2}, fields(40, 40))
                                     .run(job, particularsOf(ClauseKind::CopyVerification));
    QCOMPARE(summary.issued[0].designation, QStringLiteral("40/2025"));
    QCOMPARE(summary.issued[1].designation, QStringLiteral("41/2025"));
    // Both fields come back at 42, because the one counter now serves both kinds.
    QCOMPARE(summary.numbers, fields(42, 42));
    QCOMPARE(setting(s, "Cislovani", "Vidimace-legalizace"), QStringLiteral("42"));
    // Book 1's own counter is not touched.
    QCOMPARE(setting(s, "Knihy", "cisloKniha1"), QStringLiteral("15"));
}

void TestBatch::municipalClausesIssueNoNumber() {
    SettingsStore s(DataDir::settingsFile());
    RecordingJob job;
    // One approval at position 11: no number is issued, yet the position and the resolution are
    // stored.
    const BatchSummary summary = ClauseBatch(s, ClauseKind::Approval, {11}, fields(15, 40))
                                     .run(job, particularsOf(ClauseKind::Approval));
    QVERIFY(summary.issued.isEmpty());
    // The number fields come back unchanged.
    QCOMPARE(summary.numbers, fields(15, 40));
    QCOMPARE(setting(s, "App", "last printed"), QStringLiteral("11"));
    QCOMPARE(setting(s, "DPJ", "SchvaleniCisloUsneseni"), QStringLiteral("9/2025"));
    // The resolution date is stored as day.month.year without leading zeros.
    QCOMPARE(setting(s, "DPJ", "SchvaleniDatumUsneseni"), QStringLiteral("6.5.2025"));
    QCOMPARE(setting(s, "Knihy", "cisloKniha1"), QStringLiteral("15"));
}

// The copy-verification field ends at 100000: further clauses carry 100000 again.
void TestBatch::numberFieldStopsAtItsLimit() {
    SettingsStore s(DataDir::settingsFile());
    RecordingJob job;
    // Three labels from 99999: the second reaches 100000 and the third stays there.
    const BatchSummary summary = ClauseBatch(s, ClauseKind::CopyVerification, {1, 2, 3}, fields(99999, 40))
                                     .run(job, particularsOf(ClauseKind::CopyVerification));
    QCOMPARE(summary.issued[0].designation, QStringLiteral("A/99999/2025"));
    QCOMPARE(summary.issued[1].designation, QStringLiteral("A/100000/2025"));
    QCOMPARE(summary.issued[2].designation, QStringLiteral("A/100000/2025"));
    QCOMPARE(summary.numbers.copyVerification, 100000);
    // The stored counter also stops at 100000 rather than going on to 100002.
    QCOMPARE(setting(s, "Knihy", "cisloKniha1"), QStringLiteral("100000"));
}

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
