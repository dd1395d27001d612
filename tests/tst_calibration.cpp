/*
 * Checks that the calibration page marks the same text origins and label outlines as the real
 * print, for clause sheets and book sheets. Each test writes the sheet values into the settings
 * file and compares the page against the geometry read back from that file. The print test edits
 * the dialog's spin boxes without saving and prints through either the capture queue or a PDF. It
 * then rasterises the result with pdftoppm and finds each cross's centre in the pixels. Each test
 * function and data row starts from a fresh AppDataSandbox made in init and dropped in cleanup.
 */
#include "PrintCapture.h"
#include "TestSupport.h"
#include "UiSupport.h"

#include "app/settings/CalibrationPicture.h"
#include "app/settings/CalibrationPreview.h"
#include "app/settings/settings.h"
#include "base/AppError.h"
#include "printing/CalibrationPage.h"
#include "printing/SheetGeometry.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace {

using Clause = std::array<int, 8>;
using Book = std::array<int, 6>;

// The sheet's values as the settings file holds them.
void writeGeometry(int dpi, const Clause& clause, const Book& book) {
    // Clause values go under [Stitky] with the keys a, b, c, d, z, y, x, w in that order; book
    // values take the first six keys with a "k" prefix. For example, Clause{5, 2, 47, 0, 16, 2,
    // 78, 15} gives a=5 … w=15, and Book{5, 2, 44, 0, 30, 2} gives ka=5 … ky=2.
    QStringList lines = {QStringLiteral("[Printer]"), QStringLiteral("dpi=%1").arg(dpi),
                         QStringLiteral("[Stitky]")};
    const char* keys[] = {"a", "b", "c", "d", "z", "y", "x", "w"};
    for (std::size_t i = 0; i < clause.size(); ++i)
        lines << QStringLiteral("%1=%2").arg(QLatin1String(keys[i])).arg(clause[i]);
    for (std::size_t i = 0; i < book.size(); ++i)
        lines << QStringLiteral("k%1=%2").arg(QLatin1String(keys[i])).arg(book[i]);
    writeSettings(lines);
}

// Where the cross near `expected` has its middle: the rows and the columns
// that its arms blacken, each averaged. The search stays inside the cross,
// clear of the label's outline and the number beside it.
QPointF crossCentre(const QImage& page, QPoint expected, int arm) {
    // Pixels outside the image count as light, so a cross near the page edge is never read out of
    // bounds; dark means a grey value below 128.
    auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < page.width() && y < page.height() && qGray(page.pixel(x, y)) < 128;
    };
    double rowSum = 0, rows = 0, columnSum = 0, columns = 0;
    // Scans a band of arm+1 rows and arm+1 columns, each 2*arm+1 pixels long. A row or column
    // belongs to an arm only when more than half its pixels are dark. With arm 10, d runs from -5
    // to 5, and each line needs at least 11 of its 21 pixels dark. A three-pixel-thick arm on row
    // 100 passes rows 99, 100 and 101, which average to 100.
    for (int d = -arm / 2; d <= arm / 2; ++d) {
        int inRow = 0, inColumn = 0;
        for (int e = -arm; e <= arm; ++e) {
            inRow += dark(expected.x() + e, expected.y() + d) ? 1 : 0;
            inColumn += dark(expected.x() + d, expected.y() + e) ? 1 : 0;
        }
        if (inRow > arm) {
            rowSum += expected.y() + d;
            ++rows;
        }
        if (inColumn > arm) {
            columnSum += expected.x() + d;
            ++columns;
        }
    }
    // (-1, -1) never equals a real origin, so a missing cross fails the comparison with a readable
    // message.
    if (rows == 0 || columns == 0)
        return {-1, -1};
    return {columnSum / columns, rowSum / rows};
}

// The first job with this title that was not among `before`: the capture
// queue may take other programs' jobs meanwhile.
QString waitForJobTitled(const QStringList& before, const QString& title) {
    QElapsedTimer t;
    t.start();
    // Polls every 100 ms for at most 20 seconds; an empty result means no matching job arrived,
    // and the caller reports that.
    while (t.elapsed() < 20000) {
        for (const QString& job : capturedJobs()) {
            const QString path = kCaptureDir + u'/' + job;
            if (!before.contains(job) && jobTitle(path) == title)
                return path;
        }
        QTest::qWait(100);
    }
    return {};
}

QImage rasterise(const QString& pdf, int dpi, const QString& folder) {
    const QString prefix = folder + QStringLiteral("/page");
    QProcess p;
    // -r uses the sheet's own dpi, so one image pixel is one printer dot. -singlefile writes the
    // first page as prefix.pgm, with no page number added.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    // If pdftoppm is absent or too slow, the .pgm is missing and a null image comes back, which
    // the caller checks.
    p.waitForFinished(60000);
    // An A4 page at 600 dpi is larger than Qt reads by default.
    QImageReader::setAllocationLimit(0);
    return QImage(prefix + QStringLiteral(".pgm"));
}

} // namespace

class TestCalibration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_box = std::make_unique<AppDataSandbox>(); }
    void cleanup() { m_box.reset(); }

    void pageFollowsThePrintsGeometry_data();
    void pageFollowsThePrintsGeometry();
    void valuesThatMakeNoSheetAreRefused();
    void printedCrossesLandOnTheTextOrigins_data();
    void printedCrossesLandOnTheTextOrigins();
    void previewShowsTheValuesBeingEdited();

private:
    std::unique_ptr<AppDataSandbox> m_box;
};

void TestCalibration::pageFollowsThePrintsGeometry_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<Clause>("clause");
    QTest::addColumn<Book>("book");
    QTest::newRow("defaults at 600 dpi")
        << 600 << Clause{5, 2, 47, 0, 16, 2, 78, 15} << Book{5, 2, 44, 0, 30, 2};
    QTest::newRow("defaults at 300 dpi")
        << 300 << Clause{5, 2, 47, 0, 16, 2, 78, 15} << Book{5, 2, 44, 0, 30, 2};
    // Values whose pixels round differently from their sums.
    QTest::newRow("odd values at 600 dpi")
        << 600 << Clause{7, 3, 49, 1, 13, 5, 77, 17} << Book{9, 1, 45, 3, 11, 7};
    QTest::newRow("zeros at 300 dpi") << 300 << Clause{0, 0, 47, 0, 0, 0, 78, 0} << Book{0, 0, 44, 0, 0, 0};
}

// The page marks what "TISK" would print: the same origins, with the label
// outlines Y left of and B above them.
void TestCalibration::pageFollowsThePrintsGeometry() {
    QFETCH(int, dpi);
    QFETCH(Clause, clause);
    QFETCH(Book, book);
    writeGeometry(dpi, clause, book);
    const SettingsStore settings(DataDir::settingsFile());
    const SheetGeometry print = SheetGeometry::read(settings);
    const BookSheetGeometry bookPrint = BookSheetGeometry::read(settings);

    // The page is built from the raw values, while `print` comes from the settings file; both
    // routes must give the same pixels.
    const CalibrationPage page = CalibrationPage::ofClauseSheet(clause, dpi, a4Pixels(dpi));
    QCOMPARE(page.origins.size(), 12);
    for (int n = 1; n <= 12; ++n) {
        QCOMPARE(page.origins[n - 1], print.textOrigin(n));
        // Each outline sits y pixels left of and b pixels above its origin, and spans x by c
        // pixels.
        QCOMPARE(page.labels[n - 1].topLeft(), print.textOrigin(n) - QPoint(print.y, print.b));
        QCOMPARE(page.labels[n - 1].size(), QSize(print.x, print.c));
    }
    QVERIFY(page.legend.join(u' ').contains(QStringLiteral("A %1, B %2").arg(clause[0]).arg(clause[1])));

    const CalibrationPage bookPage = CalibrationPage::ofBookSheet(book, dpi, a4Pixels(dpi));
    QCOMPARE(bookPage.origins.size(), 6);
    for (int n = 1; n <= 6; ++n) {
        QCOMPARE(bookPage.origins[n - 1], bookPrint.textOrigin(n));
        QCOMPARE(bookPage.labels[n - 1].topLeft(),
                 bookPrint.textOrigin(n) - QPoint(bookPrint.y, bookPrint.b));
    }
}

void TestCalibration::valuesThatMakeNoSheetAreRefused() {
    bool refused = false;
    try {
        // Absurd values and resolution must end in an AppError instead of a page.
        CalibrationPage::ofClauseSheet({10000, 0, 10000, 10000, 0, 0, 78, 15}, 2000000, a4Pixels(600));
    } catch (const AppError&) {
        refused = true;
    }
    QVERIFY(refused);
}

void TestCalibration::printedCrossesLandOnTheTextOrigins_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("bookSheet");
    QTest::addColumn<bool>("throughCups");
    // The rows cover both sheet kinds, both resolutions and both output routes.
    QTest::newRow("clauses, 600 dpi, print queue") << 600 << false << true;
    QTest::newRow("clauses, 300 dpi, PDF") << 300 << false << false;
    QTest::newRow("book, 600 dpi, PDF") << 600 << true << false;
    QTest::newRow("book, 300 dpi, print queue") << 300 << true << true;
}

// "Zkušební tisk" prints from the spin boxes as they stand, saved or not,
// writes nothing, and every cross stands on the pixel the print would use.
void TestCalibration::printedCrossesLandOnTheTextOrigins() {
    QFETCH(int, dpi);
    QFETCH(bool, bookSheet);
    QFETCH(bool, throughCups);
    if (throughCups)
        REQUIRE_CAPTURE_QUEUE();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm is missing (poppler-utils)");
    writeGeometry(dpi, {5, 2, 47, 0, 16, 2, 78, 15}, {5, 2, 44, 0, 30, 2});
    auto f = createWindows();
    QString pdf = m_box->root() + QStringLiteral("/calibration.pdf");
    // For the PDF route, output is redirected before the dialog prints; the queue route finds the
    // job by its title instead.
    if (!throughCups)
        printToPdf(*f, pdf);
    TForm2* d = f->Form2;
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Edited, not saved: the page follows the boxes.
    const Clause clause{7, 3, 49, 1, 13, 5, 77, 17};
    const Book book{9, 1, 45, 3, 11, 7};
    // Spin boxes 9 to 14 hold the book values and 1 to 8 the clause values, in the same order as
    // the arrays.
    if (bookSheet)
        for (std::size_t i = 0; i < book.size(); ++i)
            d->spinEdit(9 + int(i))->setValue(book[i]);
    else
        for (std::size_t i = 0; i < clause.size(); ++i)
            d->spinEdit(1 + int(i))->setValue(clause[i]);
    // Snapshots of the settings bytes and the queued jobs, taken before the click, show that the
    // test print saves nothing and which job is new.
    const QByteArray settingsBefore = readBytes(DataDir::settingsFile());
    const QStringList before = capturedJobs();
    MessageBoxAnswerer answerer;
    QTest::mouseClick(bookSheet ? d->Button8 : d->Button7, Qt::LeftButton);
    // Any message box during the print fails the test with its text.
    QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(u'\n')));
    QCOMPARE(readBytes(DataDir::settingsFile()), settingsBefore);
    d->reject();
    if (throughCups) {
        pdf = waitForJobTitled(before, QStringLiteral("Zkušební tisk štítků"));
        QVERIFY2(!pdf.isEmpty(), "no job titled \"Zkušební tisk štítků\" reached the capture queue");
    }

    // With LORVENA_CALIBRATION_PDFS set, keeps the printed pages there.
    if (const QString keep = qEnvironmentVariable("LORVENA_CALIBRATION_PDFS"); !keep.isEmpty())
        QFile::copy(pdf, keep + u'/' + QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".pdf"));
    const QImage page = rasterise(pdf, dpi, m_box->root());
    QVERIFY2(!page.isNull(), "the PDF did not turn into a picture");
    // Origins are relative to the printable area, so the paint rectangle's top-left corner at this
    // dpi moves them into page pixels.
    const QPoint corner = f->printer().pageLayout().paintRectPixels(dpi).topLeft();
    const CalibrationPage expected = bookSheet ? CalibrationPage::ofBookSheet(book, dpi, a4Pixels(dpi))
                                               : CalibrationPage::ofClauseSheet(clause, dpi, a4Pixels(dpi));
    // The expected origins come from the edited values directly, not from the settings file, which
    // still holds the defaults.
    const SheetGeometry rule = SheetGeometry::fromMillimetres(clause, dpi);
    const BookSheetGeometry bookRule = BookSheetGeometry::fromMillimetres(book, dpi);
    for (int n = 1; n <= expected.origins.size(); ++n) {
        const QPoint origin = corner + (bookSheet ? bookRule.textOrigin(n) : rule.textOrigin(n));
        const QPointF found = crossCentre(page, origin, expected.crossArm());
        // Exact equality needs the averaged rows and columns to land on whole pixels, so each
        // cross must be centred on its origin with symmetric arms.
        QVERIFY2(found == QPointF(origin),
                 qPrintable(QStringLiteral("cross %1: expected at %2, %3, found at %4, %5")
                                .arg(n)
                                .arg(origin.x())
                                .arg(origin.y())
                                .arg(found.x())
                                .arg(found.y())));
    }
}

void TestCalibration::previewShowsTheValuesBeingEdited() {
    writeGeometry(600, {5, 2, 47, 0, 16, 2, 78, 15}, {5, 2, 44, 0, 30, 2});
    auto f = createWindows();
    TForm2* d = f->Form2;
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // On this row the static picture shows; Button9 swaps it for the live preview.
    d->ListBox1->setCurrentRow(5);
    QVERIFY(d->Image1->isVisible());
    QVERIFY(!d->Preview1->isVisible());
    QTest::mouseClick(d->Button9, Qt::LeftButton);
    QVERIFY(d->Preview1->isVisible());
    QVERIFY(!d->Image1->isVisible());
    QCOMPARE(d->Preview1->page()->origins.first(),
             SheetGeometry::fromMillimetres({5, 2, 47, 0, 16, 2, 78, 15}, 600).textOrigin(1));
    // Spin box 5 holds the fifth clause value, key z. Moving it from 16 to 20 must move the
    // preview's first origin without any save.
    d->spinEdit(5)->setValue(20);
    QCOMPARE(d->Preview1->page()->origins.first(),
             SheetGeometry::fromMillimetres({5, 2, 47, 0, 20, 2, 78, 15}, 600).textOrigin(1));
    // The next showing starts with the picture again; a resolution that is
    // no number leaves no page, but the reason.
    d->reject();
    // The resolution is written straight into the file while the dialog is hidden, so it is read
    // again at the next showing.
    SettingsStore(DataDir::settingsFile())
        .WriteString(QStringLiteral("Printer"), QStringLiteral("dpi"), QStringLiteral("šest set"));
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    d->ListBox1->setCurrentRow(5);
    QVERIFY(d->Image1->isVisible());
    QVERIFY(!d->Preview1->isVisible());
    QTest::mouseClick(d->Button9, Qt::LeftButton);
    // With an unreadable resolution the preview holds no page, and the test print reports the
    // conversion error instead.
    QVERIFY(!d->Preview1->page());
    MessageBoxAnswerer answerer;
    QTest::mouseClick(d->Button7, Qt::LeftButton);
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("'šest set' is not a valid integer value")});
    d->reject();
}

QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
