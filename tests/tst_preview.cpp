/*
 * Tests the print preview. Its measurements must match a real print job's metrics, and its
 * recorded runs must match the job's. Overflow past a label's right or bottom edge must be found
 * and put to the user as one question. Opening the preview, from the menus or from the book
 * window, must change no data file, number, mark or check box. Helpers fill the legalization
 * particulars, select tabs by caption and build a SheetPreview through ClauseBatch, previewClauses
 * and PrinterMetrics. The preview window is modal, so WhenPreviewShown runs one action inside its
 * loop, and MessageBoxAnswerer and BookWindowCloser handle the other windows. writeSettings is
 * called before createWindows so the main window starts from those settings.
 */
#include "TestSupport.h"
#include "UiSupport.h"

#include "app/preview/PreviewWindow.h"
#include "app/printer/PrintJob.h"
#include "base/DataDir.h"
#include "clauses/SheetPreview.h"
#include "printing/Pen.h"
#include "printing/SheetRecorder.h"
#include "support/RecordingJob.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <functional>

namespace {

// Selects the tab with that caption. The comparison then confirms the main window reports that
// kind, which fails the test when no tab had the caption.
void selectTab(TForm1& f, const QString& caption) {
    auto* tabs = child<QTabBar>(f, "TabControl1");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption)
            tabs->setCurrentIndex(i);
    QCOMPARE(f.selectedKind(), caption);
}

// Positions run from 1 to 12, the twelve labels of a sheet; the result is in ascending order.
QList<int> marked(const TForm1& f) {
    QList<int> out;
    for (int n = 1; n <= 12; ++n)
        if (f.isMarked(n))
            out << n;
    return out;
}

QList<int> allPositions() {
    QList<int> all;
    for (int n = 1; n <= 12; ++n)
        all << n;
    return all;
}

// Switches to LEGALIZACE first, because these fields belong to that tab. Callers testing another
// kind select their own tab afterwards. Edit4 gets a document number here; previewChangesNothing
// clears it again to get a refused field.
void fillLegalization(TForm1& f, const QString& applicant, const QString& address) {
    selectTab(f, QStringLiteral("LEGALIZACE"));
    child<QComboBox>(f, "ComboBox14")->setEditText(applicant);
    child<QLineEdit>(f, "Edit3")->setText(address);
    child<QComboBox>(f, "ComboBox7")->setCurrentIndex(0);
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("123456789"));
}

const QString kApplicant = QStringLiteral("Jan Novák, 07.03.1985, Brno");
const QString kAddress = QStringLiteral("Masarykova 1234/56, 602 00 Brno");
// 113 characters, as a clerk typed a name with every title, both birth
// places and the district.
const QString kLongApplicant = QStringLiteral("prof. Ing. Mgr. Jan Nepomuk Maria Novák-Svobodový, Ph.D., "
                                              "DrSc., nar. 07.03.1985, Brno-Královo Pole, okres Brno");

// Approval leaves the switch through break and reaches the final return, so every enum value
// returns a value without a default case.
ClauseParticulars gathered(TForm1& f, ClauseKind kind) {
    switch (kind) {
    case ClauseKind::CopyVerification:
        return f.gatherCopyVerification();
    case ClauseKind::Legalization:
        return f.gatherLegalization();
    case ClauseKind::Intention:
        return f.gatherIntention();
    case ClauseKind::Approval:
        break;
    }
    return f.gatherApproval();
}

// The metrics use the batch's own resolution, so the measurements match what the print job would
// measure at the configured dpi.
SheetPreview measuredPreview(TForm1& f, ClauseKind kind, const QList<int>& positions) {
    ClauseBatch batch(f.settings(), kind, positions, f.orderNumbers());
    PrinterMetrics metrics(batch.dpi());
    return previewClauses(f.settings(), batch, gathered(f, kind), metrics.surface());
}

// What stands in the data directory: every file with its bytes.
QMap<QString, QByteArray> dataFiles() {
    // Only plain files, keyed by name. Comparing two such maps shows any file added, removed or
    // rewritten.
    QMap<QString, QByteArray> files;
    const QDir dir(DataDir::directory());
    for (const QString& name : dir.entryList(QDir::Files))
        files.insert(name, readBytes(dir.filePath(name)));
    return files;
}

// Runs act on the preview window as soon as it is up (inside its modal loop).
class WhenPreviewShown : public QObject {
public:
    // The action runs inside the preview's modal loop, found by polling the active modal widget
    // every 10 ms.
    explicit WhenPreviewShown(std::function<void(TForm7&)> act) : m_act(std::move(act)) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* w = qobject_cast<TForm7*>(QApplication::activeModalWidget());
            if (w && w->isVisible() && m_act) {
                ++shown;
                // m_act is cleared before the call, so the action runs at most once, even when it
                // waits and lets this timer fire again while it is still running.
                std::exchange(m_act, nullptr)(*w);
            }
        });
        m_timer.start();
    }
    // How many times the action ran, 0 or 1. Tests compare it with 1 to prove the preview actually
    // opened.
    int shown = 0;

private:
    std::function<void(TForm7&)> m_act;
    QTimer m_timer;
};

// With LORVENA_PREVIEW_SHOTS set, keeps a picture of the window there.
void keepShot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("LORVENA_PREVIEW_SHOTS");
    if (dir.isEmpty())
        return;
    // Gives pending events a moment to be processed before the window is grabbed.
    QTest::qWait(50);
    w.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_box = std::make_unique<AppDataSandbox>(); }
    void cleanup() { m_box.reset(); }

    void metricsAreThePrinters_data();
    void metricsAreThePrinters();
    void recorderMeasuresInTheFontInForce();
    void drawsWhatThePrintDraws_data();
    void drawsWhatThePrintDraws();
    void defaultsFitTheirLabels_data();
    void defaultsFitTheirLabels();
    void overflowIsFound_data();
    void overflowIsFound();
    void questionNamesEveryLine();
    void everyLineThatRunsOverIsFound();
    void previewOpensAtTheFirstLabelThatRunsOver();
    void previewSaysWhenNothingIsMarked();
    void previewChangesNothing_data();
    void previewChangesNothing();
    void printFromThePreview();
    void zoom();
    void overflowAsksBeforePrinting_data();
    void overflowAsksBeforePrinting();
    void bookLabelPreview_data();
    void bookLabelPreview();
    void bookLabelOverflowAsks();

private:
    std::unique_ptr<AppDataSandbox> m_box;
};

void TestPreview::metricsAreThePrinters_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("600 dpi") << 600;
    QTest::newRow("300 dpi") << 300;
}

// The overflow is measured as the job measures: the same widths and line
// heights as a painter on the program's printer at the configured resolution.
void TestPreview::metricsAreThePrinters() {
    QFETCH(int, dpi);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_box->root() + QStringLiteral("/metrics.pdf"));
    PrintJob job(printer, dpi);
    PrinterMetrics metrics(dpi);
    const QString text = QStringLiteral("Jan Novák, 07.03.1985, Brno – Masarykova 1234/56 WWW iii");
    for (int size : {4, 6, 7, 8, 10})
        for (bool bold : {false, true}) {
            job.surface().setFont(QStringLiteral("Arial"), size, bold, false);
            metrics.surface().setFont(QStringLiteral("Arial"), size, bold, false);
            QCOMPARE(metrics.surface().textWidth(text), job.surface().textWidth(text));
            QCOMPARE(metrics.surface().textHeight(text), job.surface().textHeight(text));
        }
}

// The recorder measures a text once per font: the same text in another
// face, size, weight or style gets the measure of its own font, also when
// the printer's metrics were set to another font in between.
void TestPreview::recorderMeasuresInTheFontInForce() {
    PrinterMetrics metrics(600);
    SheetRecorder recorder(metrics.surface());
    const QString text = QStringLiteral("Jan Novák, 07.03.1985, Brno – WWW iii");
    struct Font {
        const char* face;
        int size;
        bool bold;
        bool strikeOut;
    };
    const Font fonts[] = {{"Arial", 8, false, false},
                          {"Arial", 8, true, false},
                          {"Arial", 10, false, false},
                          {"Times New Roman", 8, false, false},
                          {"Arial", 8, false, true}};
    // The second round measures text.left(6) instead of text.left(5), so the full text is met
    // again in every font while one prefix is new.
    for (int round = 0; round < 2; ++round)
        for (const Font& font : fonts) {
            recorder.setFont(QString::fromLatin1(font.face), font.size, font.bold, font.strikeOut);
            // Another user of the metrics leaves them in a font of its own.
            metrics.surface().setFont(QStringLiteral("Courier New"), 14, true, false);
            recorder.drawText(0, 0, text);
            recorder.drawText(0, 0, text.left(round + 5));
        }
    QSet<int> widths;
    // Each recorded run is measured again in its own font; its cell must have exactly that width
    // and height.
    for (const DrawnRun& run : recorder.runs) {
        metrics.surface().setFont(run.face, run.pointSize, run.bold, run.strikeOut);
        QCOMPARE(run.cell.size(),
                 QSize(metrics.surface().textWidth(run.text), metrics.surface().textHeight(run.text)));
        if (run.text == text)
            widths << run.cell.width();
    }
    // The fonts differ in width, so a measure of the wrong font would show.
    QVERIFY(widths.size() >= 3);
}

void TestPreview::drawsWhatThePrintDraws_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("copy verification, 1 2 7") << QStringLiteral("VIDIMACE") << QList<int>{1, 2, 7};
    QTest::newRow("legalization, whole sheet") << QStringLiteral("LEGALIZACE") << allPositions();
    QTest::newRow("intention, 12") << QStringLiteral("ZÁMĚR") << QList<int>{12};
    QTest::newRow("approval, 3 4") << QStringLiteral("SCHVÁLENÍ") << QList<int>{3, 4};
}

// The preview goes the print's way: the same runs at the same places in the
// same fonts, with the designations the print then issues.
void TestPreview::drawsWhatThePrintDraws() {
    // The book and numbering settings give the print designations to issue, which the preview must
    // show alike.
    QFETCH(QString, tab);
    QFETCH(QList<int>, positions);
    writeSettings({"[Knihy]", "Kniha1=A", "cisloKniha1=15", "[Cislovani]", "VybranaKniha-Vidimace=1",
                   "Vidimace-legalizace=40"});
    auto f = createWindows();
    selectTab(*f, tab);
    fillLegalization(*f, kApplicant, kAddress);
    // fillLegalization leaves LEGALIZACE selected, so the tested tab is chosen again before the
    // remaining fields are filled.
    selectTab(*f, tab);
    child<QLineEdit>(f, "Edit2")->setText(QStringLiteral("7/2025"));
    child<QLineEdit>(f, "Edit5")->setText(QStringLiteral("12/2025"));
    child<QLineEdit>(f, "Edit6")->setText(QStringLiteral("3/2025"));
    const ClauseKind kind = *clauseKindOf(tab);

    // The preview draws onto a recording surface, so its runs can be compared with those of the
    // recorded job.
    RecordingSurface metrics;
    ClauseBatch previewBatch(f->settings(), kind, positions, f->orderNumbers());
    const SheetPreview preview = previewClauses(f->settings(), previewBatch, gathered(*f, kind), metrics);

    // A separate batch from the same settings and order numbers, so the print's run starts from
    // the same state as the preview's.
    ClauseBatch printBatch(f->settings(), kind, positions, f->orderNumbers());
    RecordingJob job;
    const BatchSummary printed = printBatch.run(job, gathered(*f, kind));

    const QList<RecordedRun>& runs = job.surface.runs();
    QCOMPARE(preview.runs.size(), runs.size());
    QVERIFY(!runs.isEmpty());
    // Runs are compared in order, one by one: text, top-left corner, face, size, weight and
    // strike-out.
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const DrawnRun& p = preview.runs[i];
        QCOMPARE(p.text, runs[i].text);
        QCOMPARE(p.cell.topLeft(), QPoint(runs[i].x, runs[i].y));
        QCOMPARE(p.face, runs[i].face);
        QCOMPARE(p.pointSize, runs[i].size);
        QCOMPARE(p.bold, runs[i].bold);
        QCOMPARE(p.strikeOut, runs[i].strikeOut);
        // Every run drawn belongs to one of the marked positions.
        QVERIFY2(positions.contains(p.label), qPrintable(p.text));
    }
    QCOMPARE(preview.images.size(), job.surface.images().size());
    QCOMPARE(preview.summary.issued.size(), printed.issued.size());
    for (qsizetype i = 0; i < printed.issued.size(); ++i)
        QCOMPARE(preview.summary.issued[i].designation, printed.issued[i].designation);
    QCOMPARE(preview.marked, positions);
    // The preview keeps the rectangles of all twelve labels, however few are marked.
    QCOMPARE(preview.labels.size(), 12);
}

void TestPreview::defaultsFitTheirLabels_data() {
    QTest::addColumn<QString>("tab");
    for (const char* tab : {"VIDIMACE", "LEGALIZACE", "ZÁMĚR", "SCHVÁLENÍ"})
        QTest::newRow(tab) << QString::fromUtf8(tab);
}

// A fresh installation's clauses with ordinary particulars fit, so "TISK"
// asks nothing on an ordinary day.
void TestPreview::defaultsFitTheirLabels() {
    QFETCH(QString, tab);
    auto f = createWindows();
    fillLegalization(*f, kApplicant, kAddress);
    selectTab(*f, tab);
    child<QLineEdit>(f, "Edit2")->setText(QStringLiteral("7/2025"));
    child<QLineEdit>(f, "Edit5")->setText(QStringLiteral("12/2025"));
    child<QLineEdit>(f, "Edit6")->setText(QStringLiteral("3/2025"));
    const SheetPreview preview = measuredPreview(*f, *clauseKindOf(tab), allPositions());
    QVERIFY(!preview.runs.isEmpty());
    // On failure the message is the question the user would be asked.
    QVERIFY2(preview.overflows.isEmpty(), qPrintable(overflowQuestion(preview.overflows)));
}

// The line column is empty where the failing line is not checked. The right column is false only
// for the low labels row, which runs over the bottom edge.
void TestPreview::overflowIsFound_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("applicant");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("line");
    QTest::newRow("long name") << QStringLiteral("LEGALIZACE") << QStringList() << kLongApplicant << kAddress
                               << true << QStringLiteral("jméno žadatele");
    QTest::newRow("long address")
        << QStringLiteral("LEGALIZACE") << QStringList() << kApplicant
        << QStringLiteral(
               "Na Vyhlídce nad Údolím Svratky 1234/56a, Brno-Královo Pole, 612 00 Brno, Česká republika")
        << true << QStringLiteral("adresa žadatele");
    QTest::newRow("intention at 7 pt")
        << QStringLiteral("ZÁMĚR") << QStringList{"[Font]", "ZakladniVelikost=7"} << kApplicant << kAddress
        << true << QString();
    QTest::newRow("approval at 7 pt")
        << QStringLiteral("SCHVÁLENÍ") << QStringList{"[Font]", "ZakladniVelikost=7"} << kApplicant
        << kAddress << true << QString();
    QTest::newRow("intention at 9 pt")
        << QStringLiteral("ZÁMĚR") << QStringList{"[Font]", "ZakladniVelikost=9"} << kApplicant << kAddress
        << true << QString();
    QTest::newRow("narrow labels") << QStringLiteral("VIDIMACE") << QStringList{"[Stitky]", "x=40"}
                                   << kApplicant << kAddress << true << QString();
    QTest::newRow("low labels") << QStringLiteral("LEGALIZACE") << QStringList{"[Stitky]", "c=25"}
                                << kApplicant << kAddress << false << QString();
}

// Measured with the printer's metrics: the run that crosses an edge is
// found on every position, on the right line, by its distance past the edge.
void TestPreview::overflowIsFound() {
    QFETCH(QString, tab);
    QFETCH(QStringList, settings);
    QFETCH(QString, applicant);
    QFETCH(QString, address);
    QFETCH(bool, right);
    QFETCH(QString, line);
    if (!settings.isEmpty())
        writeSettings(settings);
    auto f = createWindows();
    fillLegalization(*f, applicant, address);
    selectTab(*f, tab);
    child<QLineEdit>(f, "Edit2")->setText(QStringLiteral("7/2025"));
    child<QLineEdit>(f, "Edit5")->setText(QStringLiteral("12/2025"));
    child<QLineEdit>(f, "Edit6")->setText(QStringLiteral("3/2025"));
    // Positions 3 and 4 are previewed; both must be reported, and the first overflow must belong
    // to label 3.
    const SheetPreview preview = measuredPreview(*f, *clauseKindOf(tab), {3, 4});
    QVERIFY(!preview.overflows.isEmpty());
    for (int position : {3, 4})
        QVERIFY(preview.overflowsAt(position));
    const LabelOverflow& o = preview.overflows.first();
    QCOMPARE(o.position, 3);
    QCOMPARE(o.edge, right ? LabelOverflow::Edge::Right : LabelOverflow::Edge::Bottom);
    if (!line.isEmpty())
        QCOMPARE(o.line, line);
    // Labels are zero-based, so index 2 is label 3.
    const QRect label = preview.labels[2];
    // QRect::right() is left + width - 1, so 1 is added on both sides. A cell with right() 1099
    // over a label with right() 999 gives 1100 - 1000 = 100 pixels.
    const int past =
        right ? o.cell.right() + 1 - (label.right() + 1) : o.cell.bottom() + 1 - (label.bottom() + 1);
    QCOMPARE(o.pixels, past);
    QVERIFY(o.pixels > 0);
    // Millimetres follow from pixels and the preview's dpi: 600 px at 600 dpi is 600 * 25.4 / 600
    // = 25.4 mm.
    QVERIFY(qAbs(o.millimetres - o.pixels * 25.4 / preview.dpi) < 1e-9);
    const QString question = overflowQuestion(preview.overflows);
    const QStringList lines = question.split(u'\n');
    // The question has a heading line, one line per label or group of alike labels, and a closing
    // line. Positions 3 and 4 may therefore appear alone or together.
    QVERIFY2(lines.size() >= 3 && lines.first() == u"Text doložky přesahuje okraj štítku:" &&
                 (lines[1].startsWith(QStringLiteral("Štítek 3: ")) ||
                  lines[1].startsWith(QStringLiteral("Štítky 3, 4: "))) &&
                 lines[1].contains(right ? QStringLiteral(" mm za pravým okrajem")
                                         : QStringLiteral(" mm za spodním okrajem")) &&
                 lines.last() == u"Přesto tisknout?",
             qPrintable(question));
}

void TestPreview::questionNamesEveryLine() {
    auto overflow = [](int position, LabelOverflow::Edge edge, int pixels, const char* line) {
        LabelOverflow o;
        o.position = position;
        o.edge = edge;
        o.pixels = pixels;
        o.millimetres = pixels * 25.4 / 600;
        o.line = QString::fromUtf8(line);
        return o;
    };
    const auto right = LabelOverflow::Edge::Right;
    const auto bottom = LabelOverflow::Edge::Bottom;
    // With no overflow there is no question at all.
    QCOMPARE(overflowQuestion({}), QString());
    // 893 px at 600 dpi is 893 * 25.4 / 600 = 37.80 mm, written with a decimal comma and one digit
    // as "37,8".
    QCOMPARE(
        overflowQuestion({overflow(3, right, 893, "jméno žadatele")}),
        QStringLiteral("Text doložky přesahuje okraj štítku:\nŠtítek 3: jméno žadatele o 37,8 mm za pravým "
                       "okrajem.\nPřesto tisknout?"));
    // Every line of a label in one sentence; labels alike share theirs.
    QCOMPARE(overflowLines(
                 {overflow(1, bottom, 24, "3. řádek"), overflow(5, right, 118, "jméno žadatele"),
                  overflow(5, right, 305, "adresa žadatele"), overflow(6, right, 118, "jméno žadatele"),
                  overflow(6, right, 305, "adresa žadatele"), overflow(7, right, 118, "jméno žadatele"),
                  overflow(9, right, 305, "adresa žadatele"), overflow(9, bottom, 47, "adresa žadatele")}),
             QStringList({QStringLiteral("Štítek 1: 3. řádek o 1,0 mm za spodním okrajem."),
                          QStringLiteral("Štítky 5, 6: jméno žadatele o 5,0 mm za pravým okrajem, adresa "
                                         "žadatele o 12,9 mm za pravým okrajem."),
                          QStringLiteral("Štítek 7: jméno žadatele o 5,0 mm za pravým okrajem."),
                          QStringLiteral("Štítek 9: adresa žadatele o 12,9 mm za pravým okrajem, adresa "
                                         "žadatele o 2,0 mm za spodním okrajem.")}));
    // Positions are sorted, and 1, 2, 3 become the range "1–3", while the pair 7, 8 stays a plain
    // list.
    QCOMPARE(positionList({12, 1, 2, 3, 5, 7, 8}), QStringLiteral("1–3, 5, 7, 8, 12"));
}

// A long name and a long address on the same label: both lines are named,
// each by how far it runs past the edge, and one question asks about both.
void TestPreview::everyLineThatRunsOverIsFound() {
    auto f = createWindows();
    fillLegalization(
        *f, kLongApplicant,
        QStringLiteral(
            "Na Vyhlídce nad Údolím Svratky 1234/56a, Brno-Královo Pole, 612 00 Brno, Česká republika"));
    // Only label 12 is marked, so every overflow found must belong to it.
    const SheetPreview preview = measuredPreview(*f, ClauseKind::Legalization, {12});
    QStringList lines;
    for (const LabelOverflow& o : preview.overflows) {
        QCOMPARE(o.position, 12);
        lines << o.line;
        const QRect label = preview.labels[11];
        // cell.right() - label.right() equals the +1 form used in overflowIsFound.
        QCOMPARE(o.pixels, o.edge == LabelOverflow::Edge::Right ? o.cell.right() - label.right()
                                                                : o.cell.bottom() - label.bottom());
    }
    QVERIFY2(lines.contains(QStringLiteral("jméno žadatele")) &&
                 lines.contains(QStringLiteral("adresa žadatele")),
             qPrintable(lines.join(u'|')));
    const QString question = overflowQuestion(preview.overflows);
    // Both lines of label 12 share one sentence, so the label is named exactly once.
    QCOMPARE(question.count(QStringLiteral("Štítek 12: ")), 1);
    QVERIFY2(question.contains(QStringLiteral("jméno žadatele o ")) &&
                 question.contains(QStringLiteral("adresa žadatele o ")),
             qPrintable(question));
}

// Label 9 runs over: the preview opens with it in view, outlined, however
// far down the sheet it is.
void TestPreview::previewOpensAtTheFirstLabelThatRunsOver() {
    auto f = createWindows();
    fillLegalization(*f, kLongApplicant, kAddress);
    mark(*f, {9, 10});
    QRect shown;
    QRect viewport;
    int scrolled = -1;
    QString summary;
    WhenPreviewShown act([&](TForm7& w) {
        // Lets the window finish placing and scrolling the sheet before positions are read.
        QTest::qWait(20);
        auto* scroll = child<QScrollArea>(w, "ScrollBox1");
        const SheetPreview& sheet = w.view()->preview();
        // Maps label 9's on-screen rectangle (index 8) into the scroll area's viewport, so it can
        // be checked to lie within the visible part.
        shown = QRect(w.view()->mapTo(scroll->viewport(), w.view()->onScreen(sheet.labels[8]).topLeft()),
                      w.view()->onScreen(sheet.labels[8]).size());
        viewport = scroll->viewport()->rect();
        scrolled = scroll->verticalScrollBar()->value();
        summary = child<QLabel>(w, "Label1")->text();
        keepShot(w, QStringLiteral("preview-label-9"));
        w.reject();
    });
    f->Nahledtisku1Click();
    QCOMPARE(act.shown, 1);
    // A scroll value above zero proves the preview moved down to the label and did not merely fit
    // it at the top.
    QVERIFY2(scrolled > 0, "the preview opened at the top of the sheet");
    QVERIFY2(viewport.contains(shown), qPrintable(QStringLiteral("label 9 at %1,%2 %3x%4 is not in view")
                                                      .arg(shown.x())
                                                      .arg(shown.y())
                                                      .arg(shown.width())
                                                      .arg(shown.height())));
    // Labels 9 and 10 run over alike, so the summary names them together.
    QVERIFY2(summary.contains(QStringLiteral("Štítky 9, 10: jméno žadatele o ")), qPrintable(summary));
}

void TestPreview::previewSaysWhenNothingIsMarked() {
    auto f = createWindows();
    fillLegalization(*f, kApplicant, kAddress);
    mark(*f, {});
    QString summary;
    WhenPreviewShown act([&](TForm7& w) {
        summary = child<QLabel>(w, "Label1")->text();
        w.reject();
    });
    f->Nahledtisku1Click();
    QCOMPARE(act.shown, 1);
    QVERIFY2(summary.startsWith(QStringLiteral("Není označen žádný štítek")), qPrintable(summary));
}

void TestPreview::previewChangesNothing_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("fromProgramMenu");
    QTest::newRow("copy verification, split button") << QStringLiteral("VIDIMACE") << false;
    QTest::newRow("legalization, program menu") << QStringLiteral("LEGALIZACE") << true;
    QTest::newRow("intention, program menu") << QStringLiteral("ZÁMĚR") << true;
    QTest::newRow("approval, program menu") << QStringLiteral("SCHVÁLENÍ") << true;
}

// The preview issues no number, writes no file, saves no clause, opens no
// job and leaves the marks; the checks of the kind do not stop it.
void TestPreview::previewChangesNothing() {
    QFETCH(QString, tab);
    QFETCH(bool, fromProgramMenu);
    writeSettings({"[Knihy]", "Kniha1=A", "cisloKniha1=15", "[Cislovani]", "VybranaKniha-Vidimace=1"});
    auto f = createWindows();
    // The printer is pointed at a PDF file in the sandbox; that file must still be missing
    // afterwards.
    const QString pdf = printToPdf(*f, m_box->root() + QStringLiteral("/sheet.pdf"));
    fillLegalization(*f, kLongApplicant, kAddress);
    // A refused field (no document number) still shows as it would print.
    child<QLineEdit>(f, "Edit4")->clear();
    child<QCheckBox>(f, "CheckBox1")->setChecked(true);
    selectTab(*f, tab);
    mark(*f, allPositions());
    // Sets the main window's documentCheckState to "danger", which the preview must not let stop
    // it.
    f->documentCheckState = QStringLiteral("danger");
    // Snapshots of the data files and the order numbers, compared with their state after the
    // preview closes.
    const QMap<QString, QByteArray> before = dataFiles();
    const OrderNumbers numbers = f->orderNumbers();

    QString summary;
    WhenPreviewShown act([&](TForm7& w) {
        QCOMPARE(w.windowTitle(), QStringLiteral("Náhled tisku"));
        summary = child<QLabel>(w, "Label1")->text();
        keepShot(w, QStringLiteral("preview-") + tab.toLower());
        // Button5 fits the sheet to the window; Button2 closes the preview without printing.
        QTest::mouseClick(child<QPushButton>(w, "Button5"), Qt::LeftButton);
        keepShot(w, QStringLiteral("preview-fit-") + tab.toLower());
        QTest::mouseClick(child<QPushButton>(w, "Button2"), Qt::LeftButton);
    });
    // Records the text of every message box that appears. It must stay empty, so the preview asked
    // nothing.
    MessageBoxAnswerer boxes;
    // From the program menu, the first menu found under the menu bar; otherwise the split button's
    // popup menu.
    auto* menu = fromProgramMenu ? f->menuBar()->findChild<QMenu*>() : child<QMenu>(f, "PopupMenu1");
    QVERIFY(menu);
    QAction* action = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == u"Nahledtisku1")
            action = a;
    QVERIFY(action);
    // '&' is removed so the mnemonic marker does not affect the comparison.
    QCOMPARE(action->text().remove(u'&'), QStringLiteral("Náhled tisku"));
    action->trigger();

    QCOMPARE(act.shown, 1);
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(dataFiles(), before);
    QCOMPARE(f->orderNumbers().copyVerification, numbers.copyVerification);
    QCOMPARE(f->orderNumbers().legalization, numbers.legalization);
    QCOMPARE(marked(*f), allPositions());
    QVERIFY(child<QCheckBox>(f, "CheckBox1")->isChecked());
    QVERIFY(!QFileInfo::exists(pdf));
    if (tab == u"LEGALIZACE")
        QVERIFY2(summary.contains(QStringLiteral("Štítky 1–12: jméno žadatele o ")), qPrintable(summary));
}

// "Tisk" in the preview is the real "TISK": the job goes out and the
// numbers the preview showed are issued.
void TestPreview::printFromThePreview() {
    writeSettings({"[Knihy]", "Kniha1=A", "cisloKniha1=15", "[Cislovani]", "VybranaKniha-Vidimace=1"});
    auto f = createWindows();
    const QString pdf = printToPdf(*f, m_box->root() + QStringLiteral("/sheet.pdf"));
    selectTab(*f, QStringLiteral("VIDIMACE"));
    mark(*f, {1, 2});
    WhenPreviewShown act(
        [&](TForm7& w) { QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton); });
    BookWindowCloser closer(*f);
    f->Nahledtisku1Click();
    QCOMPARE(act.shown, 1);
    QCOMPARE(closer.shown, 1);
    QVERIFY(QFileInfo(pdf).size() > 0);
    // Two labels were printed from book number 15, so the stored counter is now 17.
    QCOMPARE(readSetting("Knihy", "cisloKniha1"), QStringLiteral("17"));
    // After printing labels 1 and 2, the marks move on to label 3.
    QCOMPARE(marked(*f), QList<int>{3});
}

void TestPreview::zoom() {
    auto f = createWindows();
    SheetPreview sheet;
    // An empty sheet with only a resolution is enough to drive the zoom buttons.
    sheet.dpi = 600;
    TForm7 w(f.get(), sheet);
    w.show();
    const double start = w.view()->zoom();
    const QSize page = w.view()->pageSize();
    QTest::mouseClick(child<QPushButton>(w, "Button3"), Qt::LeftButton);
    QVERIFY(w.view()->zoom() > start);
    QVERIFY(w.view()->pageSize().width() > page.width());
    // One zoom-out undoes the zoom-in; the second goes below the starting zoom.
    QTest::mouseClick(child<QPushButton>(w, "Button4"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "Button4"), Qt::LeftButton);
    QVERIFY(w.view()->zoom() < start);
    // Fifty zoom-ins cannot go past the view's upper limit, so zoom stops at kMaxZoom.
    for (int i = 0; i < 50; ++i)
        QTest::mouseClick(child<QPushButton>(w, "Button3"), Qt::LeftButton);
    QCOMPARE(w.view()->zoom(), SheetView::kMaxZoom);
    QTest::mouseClick(child<QPushButton>(w, "Button5"), Qt::LeftButton);
    const QSize room = child<QScrollArea>(w, "ScrollBox1")->viewport()->size();
    // After fitting, the view lies within the viewport and fills it, to within 4 px, in at least
    // one direction.
    QVERIFY(w.view()->width() <= room.width() && w.view()->height() <= room.height());
    QVERIFY(w.view()->width() >= room.width() - 4 || w.view()->height() >= room.height() - 4);
}

void TestPreview::overflowAsksBeforePrinting_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << QStringLiteral("Zrušit");
    QTest::newRow("ok") << QStringLiteral("OK");
}

// One question before anything is written; Cancel leaves everything as it was.
void TestPreview::overflowAsksBeforePrinting() {
    QFETCH(QString, answer);
    auto f = createWindows();
    const QString pdf = printToPdf(*f, m_box->root() + QStringLiteral("/sheet.pdf"));
    fillLegalization(*f, kLongApplicant, kAddress);
    child<QCheckBox>(f, "CheckBox1")->setChecked(true);
    mark(*f, {3});
    const QMap<QString, QByteArray> before = dataFiles();
    const int number = child<QSpinBox>(f, "SpinEdit4")->value();
    // Answers every message box with the given button caption and records each box's text.
    MessageBoxAnswerer boxes(answer);
    BookWindowCloser closer(*f);
    QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
    // Asked once; after OK the print goes on as ever (the saved clause is announced).
    QCOMPARE(boxes.texts.filter(QStringLiteral("přesahuje")).size(), 1);
    QVERIFY2(boxes.texts[0].startsWith(
                 QStringLiteral("Text doložky přesahuje okraj štítku:\nŠtítek 3: jméno žadatele o ")),
             qPrintable(boxes.texts[0]));
    QVERIFY(boxes.texts[0].endsWith(QStringLiteral(" mm za pravým okrajem.\nPřesto tisknout?")));
    // Cancel must leave the data files, the PDF, the number, the marks and the check box exactly
    // as before, with no book window shown.
    if (answer == u"Zrušit") {
        QCOMPARE(dataFiles(), before);
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), number);
        QCOMPARE(marked(*f), QList<int>{3});
        QVERIFY(child<QCheckBox>(f, "CheckBox1")->isChecked());
        QCOMPARE(closer.shown, 0);
    } else {
        QVERIFY(QFileInfo(pdf).size() > 0);
        // After OK the print runs, and the number in SpinEdit4 advances by one.
        QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), number + 1);
        QCOMPARE(closer.shown, 1);
    }
}

void TestPreview::bookLabelPreview_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("over");
    QTest::newRow("copy verification") << QStringLiteral("VIDIMACE") << QStringLiteral("rodný list") << false;
    QTest::newRow("copy verification, long item")
        << QStringLiteral("VIDIMACE")
        << QStringLiteral("rodný list, oddací list, úmrtní list, výpis z rejstříku trestů, výpis z katastru "
                          "nemovitostí, plná moc, smlouva o převodu")
        << true;
    QTest::newRow("legalization") << QStringLiteral("LEGALIZACE") << QStringLiteral("kupní smlouva") << false;
}

// The book window's "Náhled": the six-label sheet with the marked label,
// nothing written; a long item is outlined and named.
void TestPreview::bookLabelPreview() {
    QFETCH(QString, tab);
    QFETCH(QString, item);
    QFETCH(bool, over);
    auto f = createWindows();
    fillLegalization(*f, kApplicant, kAddress);
    selectTab(*f, tab);
    mark(*f, allPositions());
    TForm5& w = *f->Form5;
    w.show();
    const bool copy = tab == u"VIDIMACE";
    // A copy verification takes the item in Edit2, a legalization in Edit5.
    child<QLineEdit>(w, copy ? "Edit2" : "Edit5")->setText(item);
    const QMap<QString, QByteArray> before = dataFiles();

    QString summary;
    int red = 0;
    WhenPreviewShown act([&](TForm7& p) {
        summary = child<QLabel>(p, "Label1")->text();
        keepShot(p, QStringLiteral("book-") + tab.toLower() + (over ? QStringLiteral("-over") : QString()));
        // The outline is red where the text runs over.
        const QImage page = p.view()->grab().toImage();
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 60 && c.blue() < 60;
            }
        // Closes the preview without printing.
        QTest::mouseClick(child<QPushButton>(p, "Button2"), Qt::LeftButton);
    });
    QCOMPARE(child<QPushButton>(w, "Button3")->text().remove(u'&'), QStringLiteral("Náhled"));
    keepShot(w, QStringLiteral("book-window-") + tab.toLower());
    QTest::mouseClick(child<QPushButton>(w, "Button3"), Qt::LeftButton);
    QCOMPARE(act.shown, 1);
    QCOMPARE(dataFiles(), before);
    // The book window stays open after the preview closes.
    QVERIFY(w.isVisible());
    // The summary names the item's line only when the item runs over.
    QCOMPARE(summary.contains(copy ? QStringLiteral("druh listiny") : QStringLiteral("legalizovaná listina")),
             over);
    QCOMPARE(red > 0, over);
}

// "TISK" of the book window asks once before a record that runs over its
// label; Cancel writes nothing and keeps the window open.
void TestPreview::bookLabelOverflowAsks() {
    auto f = createWindows();
    printToPdf(*f, m_box->root() + QStringLiteral("/book.pdf"));
    selectTab(*f, QStringLiteral("VIDIMACE"));
    mark(*f, {1});
    TForm5& w = *f->Form5;
    w.show();
    // Sixty wide letters are enough to run past label 1's right edge.
    child<QLineEdit>(w, "Edit2")->setText(QString(60, u'W'));
    const QMap<QString, QByteArray> before = dataFiles();
    // Answers the overflow question with Zrušit.
    MessageBoxAnswerer boxes(QStringLiteral("Zrušit"));
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    // Exactly one box, the overflow question, appears before Cancel stops the print.
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains(QStringLiteral("Štítek 1: druh listiny o ")) &&
                 boxes.texts[0].contains(QStringLiteral(" mm za pravým okrajem.")),
             qPrintable(boxes.texts[0]));
    QCOMPARE(dataFiles(), before);
    // The print was cancelled, so the PDF was never written and the book window stays open.
    QVERIFY(!QFileInfo::exists(m_box->root() + QStringLiteral("/book.pdf")));
    QVERIFY(w.isVisible());
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
