/*
 * Tests the printing layer with Qt Test: half-even rounding, millimetre-to-pixel conversion, label
 * sheet and book sheet geometry read from a settings file, clause fonts, the Pen's cursor over a
 * recording surface, and PainterSurface drawing onto images and PDFs. Settings come from ini files
 * written by storeWith into the per-test AppDataSandbox, so rows do not see each other's settings.
 * Image tests paint onto a white QImage whose resolution matches a printer and then count or bound
 * the dark pixels. PDF tests either read word boxes back through pdftotext or compare the unpacked
 * streams of two renderings byte for byte. Failures are checked through errorOf, which turns a
 * thrown AppError into its text.
 */
#include "TestSupport.h"

#include "base/AppError.h"
#include "printing/ClauseFonts.h"
#include "printing/PainterSurface.h"
#include "printing/Pen.h"
#include "printing/SheetGeometry.h"
#include "printing/Units.h"
#include "settings/SettingsStore.h"
#include "support/RecordingSurface.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <functional>
#include <limits>

namespace {

// The message of the AppError that f throws, or an empty text when it throws none.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        // An error with an empty message is reported as a fixed marker, so a throw is never
        // mistaken for the empty result that means no throw.
        return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
    }
    return {};
}

QString settingsPath() {
    return DataDir::settingsFile();
}

// A settings file holding exactly these lines.
SettingsStore storeWith(const QStringList& lines) {
    // The data directory is created first so the ini file has a folder to be written into.
    QDir().mkpath(DataDir::directory());
    writeWindowsIni(settingsPath(), lines);
    return SettingsStore(settingsPath());
}

// An image whose painter resolves points at dpi, as a printer does.
QImage paperImage(int width, int height, int dpi) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // QImage keeps its resolution in dots per metre, and QPainter turns font points into pixels
    // from it. For example, 600 dpi gives 600 / 0.0254 = 23622.05, stored as 23622.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

bool isInk(QRgb pixel) {
    // Only pixels darker than mid-grey count, so faint antialiased edges are left out of bounds
    // and counts.
    return qGray(pixel) < 128;
}

// The smallest rectangle holding every dark pixel.
QRect inkBounds(const QImage& image) {
    // A null QRect united with a 1x1 rect becomes that rect, so bounds grows from the first dark
    // pixel and stays empty when there is none.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int inkCount(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += isInk(image.pixel(x, y));
    return n;
}

// Longest run of dark pixels on one row: a struck-out text has a row that
// is ink almost from its first letter to its last.
int longestInkRow(const QImage& image) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The run restarts on every row, so ink on two rows never joins into one run.
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = isInk(image.pixel(x, y)) ? run + 1 : 0;
            best = qMax(best, run);
        }
    }
    return best;
}

// The streams of a PDF (page contents, fonts, character maps), unpacked.
QList<QByteArray> pdfStreams(const QByteArray& pdf) {
    QList<QByteArray> streams;
    // Each hit on "stream\n" starts a stream body, which ends at the next "endstream"; the 7
    // skipped bytes are the marker itself.
    for (qsizetype from = pdf.indexOf("stream\n"); from >= 0; from = pdf.indexOf("stream\n", from)) {
        from += 7;
        const qsizetype end = pdf.indexOf("endstream", from);
        if (end < 0)
            break;
        QByteArray raw = pdf.mid(from, end - from);
        // The newline before "endstream" belongs to the PDF syntax, not to the data, so it is
        // dropped before unpacking.
        if (raw.endsWith('\n'))
            raw.chop(1);
        // qUncompress expects a four-byte big-endian length ahead of the zlib data; eight times
        // the packed size is only an estimate of the unpacked size.
        QByteArray sized(4, '\0');
        qToBigEndian(quint32(raw.size() * 8), sized.data());
        const QByteArray unpacked = qUncompress(sized + raw);
        // A stream that does not unpack (empty result) is kept as it is, so uncompressed streams
        // still take part in comparisons.
        streams << (unpacked.isEmpty() ? raw : unpacked);
        // Searching resumes past "endstream", because that word itself ends in "stream" followed
        // by a newline and would otherwise be taken as the start of the next stream.
        from = end + 9;
    }
    return streams;
}

// A label's worth of text drawn twice, as a sheet draws it: two fonts, bold,
// struck out, spaces at both ends, Czech letters.
QByteArray pdfOfTwoLabels(int dpi, bool shapeOnce, bool* shapedOnce) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live in this block so the PDF is finished when they are
        // destroyed, before buffer.data() is read.
        QPdfWriter writer(&buffer);
        writer.setResolution(dpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setCreator(QStringLiteral("tst_printing"));
        QPainter painter(&writer);
        PainterSurface surface(painter);
        // Whether the surface really shapes text once is written back through shapedOnce, so the
        // caller can check that the request took effect on a PDF device.
        if (shapeOnce)
            surface.shapeEachTextOnce();
        *shapedOnce = surface.shapesEachTextOnce();
        // The second origin is the 600-dpi default origin of position 4, so text is drawn both
        // near the corner and at a real label place.
        for (const QPoint origin : {QPoint(120, 130), QPoint(2622, 1275)}) {
            Pen pen(surface, origin.x(), origin.y());
            pen.setFont("Arial", 7, true);
            pen.printText(QStringLiteral("OVĚŘOVACÍ DOLOŽKA PRO VIDIMACI"));
            pen.printEnter();
            pen.setFont("Arial", 6);
            pen.printText(QStringLiteral("Tento/tato "));
            pen.setFont("Arial", 6, true);
            pen.printText(QStringLiteral("úplný/á*"));
            pen.setFont("Arial", 6, false, true);
            pen.printText(QStringLiteral(" částečný/á opis* "));
            pen.printEnter();
            pen.setFont("Times New Roman", 9);
            pen.printText(QStringLiteral("  obsahující 1 stran, Žluťoučký kůň  "));
            pen.printEnter();
            // Struck out in the small size, as the states not chosen are.
            pen.setFont("Arial", 5, false, true);
            for (const char* line : {"ověřenou vidimovanou listinou*",
                                     "listinou, která je výstupem z autorizované konverze dokumentů*",
                                     "opisem nebo kopií pořízenou ze spisu*",
                                     "stejnopisem písemného vyhotovení rozhodnutí nebo výroku rozhodnutí*"}) {
                pen.printText(QString::fromUtf8(line));
                pen.printEnter();
            }
        }
    }
    return buffer.data();
}

// Holds the painted image together with the width and height the surface reports for the text, so
// tests can compare what was measured with what was drawn.
struct Rendered {
    QImage image;
    int width = 0;
    int height = 0;
};

Rendered render(const QString& text, int points, bool bold, bool strikeOut, int dpi, QPoint at) {
    Rendered r;
    // The canvas is large enough (1600x400) that text at the tested sizes stays on the image, so
    // the ink bounds are not cut off at its edges.
    r.image = paperImage(1600, 400, dpi);
    QPainter painter(&r.image);
    PainterSurface surface(painter);
    surface.setFont(QStringLiteral("Arial"), points, bold, strikeOut);
    surface.drawText(at.x(), at.y(), text);
    r.width = surface.textWidth(text);
    r.height = surface.textHeight(text);
    return r;
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function, so every test writes its
    // settings into its own sandbox.
    void init() { m_sandbox = std::make_unique<AppDataSandbox>(); }
    void cleanup() { m_sandbox.reset(); }

    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void millimetresToPixels_data();
    void millimetresToPixels();
    void dpiComesFromSettingsOnEveryCall();
    void unusableDpiSetting_data();
    void unusableDpiSetting();

    void sheetOriginsWithDefaults_data();
    void sheetOriginsWithDefaults();
    void sheetLettersLandWhereTheyBelong();
    void sheetGeometryErrors_data();
    void sheetGeometryErrors();
    void farAwaySheetStillPrints();
    void bookSheetOrigins_data();
    void bookSheetOrigins();

    void fontsFromSettings();
    void badFontSizes_data();
    void badFontSizes();

    void penAdvancesByTheFontInForce();

    void painterSizesTextInPointsOfTheDevice();
    void painterPlacesTheTopOfTheCellAtY();
    void painterDrawsBoldAndStrikeOut();
    void painterStretchesImages();
    void pdfCarriesTextWherePlaced();
    void pdfOfTextShapedOnceIsTheSame_data();
    void pdfOfTextShapedOnceIsTheSame();

private:
    std::unique_ptr<AppDataSandbox> m_sandbox;
};

void TestPrinting::roundsHalfToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    // Only exact halves go to the even neighbour (0.5 to 0, 2.5 to 2, -2.5 to -2); other fractions
    // round to the nearest whole, so -47.244 gives -47.
    QTest::newRow("half to zero") << 0.5 << 0.0;
    QTest::newRow("half up to even") << 1.5 << 2.0;
    QTest::newRow("half down to even") << 2.5 << 2.0;
    QTest::newRow("just below half") << 2.4999 << 2.0;
    QTest::newRow("just above half") << 2.5001 << 3.0;
    QTest::newRow("negative half to even") << -1.5 << -2.0;
    QTest::newRow("negative half down") << -2.5 << -2.0;
    QTest::newRow("negative fraction") << -47.244 << -47.0;
    QTest::newRow("whole") << 7.0 << 7.0;
}

void TestPrinting::roundsHalfToEven() {
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(roundHalfEven(value), rounded);
}

void TestPrinting::millimetresToPixels_data() {
    QTest::addColumn<int>("mm");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("error"); // a word of the expected message, empty for none
    const int intMax = std::numeric_limits<int>::max();
    // Each expected value is mm * dpi / 25.4 rounded half to even. For example, 5 * 600 / 25.4 =
    // 118.11 gives 118, 78 * 600 / 25.4 = 1842.52 gives 1843, and 2 * 300 / 25.4 = 23.62 gives 24.
    QTest::newRow("0 mm") << 0 << 600 << 0 << "";
    QTest::newRow("2 mm") << 2 << 600 << 47 << "";
    QTest::newRow("5 mm") << 5 << 600 << 118 << "";
    QTest::newRow("15 mm") << 15 << 600 << 354 << "";
    QTest::newRow("16 mm") << 16 << 600 << 378 << "";
    QTest::newRow("47 mm") << 47 << 600 << 1110 << "";
    QTest::newRow("78 mm") << 78 << 600 << 1843 << "";
    QTest::newRow("5 mm at 300") << 5 << 300 << 59 << "";
    QTest::newRow("2 mm at 300") << 2 << 300 << 24 << "";
    QTest::newRow("negative") << -2 << 600 << -47 << "";
    // 3579139 * 600 = 2147483400 still fits below INT_MAX (2147483647) and gives 84546590.55,
    // rounded to 84546591. One more millimetre gives 2147484000, which does not fit, so the next
    // rows expect the too-large message.
    QTest::newRow("largest product") << 3579139 << 600 << 84546591 << "";
    QTest::newRow("largest negative product") << -3579139 << 600 << -84546591 << "";
    QTest::newRow("product just beyond 32 bits") << 3579140 << 600 << 0 << "nesmyslně velká";
    QTest::newRow("negative product beyond 32 bits") << -3579140 << 600 << 0 << "nesmyslně velká";
    QTest::newRow("largest millimetres") << intMax << 600 << 0 << "nesmyslně velká";
    // With one millimetre the product is INT_MAX itself: 2147483647 / 25.4 = 84546600.28, so
    // 84546600. Two millimetres would double the product past 32 bits.
    QTest::newRow("largest dpi") << 1 << intMax << 84546600 << "";
    QTest::newRow("largest dpi, 2 mm") << 2 << intMax << 0 << "nesmyslně velká";
    // Zero millimetres at zero dpi still fails, and so does INT_MIN, so the dpi is checked before
    // anything is multiplied.
    QTest::newRow("zero dpi") << 5 << 0 << 0 << "kladné číslo";
    QTest::newRow("zero dpi, zero mm") << 0 << 0 << 0 << "kladné číslo";
    QTest::newRow("negative dpi") << 5 << -600 << 0 << "kladné číslo";
    QTest::newRow("smallest dpi") << 5 << std::numeric_limits<int>::min() << 0 << "kladné číslo";
}

void TestPrinting::millimetresToPixels() {
    QFETCH(int, mm);
    QFETCH(int, dpi);
    QFETCH(int, pixels);
    QFETCH(QString, error);
    int result = 0;
    // result keeps 0 when the conversion throws; it is compared only on the rows that expect no
    // error.
    const QString message = errorOf([&] { result = mmToDPI(mm, dpi); });
    if (error.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(result, pixels);
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
    }
}

void TestPrinting::dpiComesFromSettingsOnEveryCall() {
    SettingsStore store = storeWith({"[Printer]", "dpi=600"});
    // 5 mm is 118 px at 600 dpi and 59 px at 300 dpi, so the second value shows that the rewritten
    // setting is read again rather than remembered.
    QCOMPARE(mmToDPI(store, 5), 118);
    store.WriteString("Printer", "dpi", "300");
    QCOMPARE(mmToDPI(store, 5), 59);
}

void TestPrinting::unusableDpiSetting_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    // A missing dpi key produces the same message as an empty value, as if the absent key were
    // read as an empty string.
    QTest::newRow("absent") << QStringList{"[Stitky]", "a=5"} << "'' is not a valid integer value";
    QTest::newRow("empty") << QStringList{"[Printer]", "dpi="} << "'' is not a valid integer value";
    QTest::newRow("letters") << QStringList{"[Printer]", "dpi=600dpi"}
                             << "'600dpi' is not a valid integer value";
    QTest::newRow("decimal") << QStringList{"[Printer]", "dpi=600.5"}
                             << "'600.5' is not a valid integer value";
    QTest::newRow("zero") << QStringList{"[Printer]", "dpi=0"}
                          << "Rozlišení tiskárny [Printer] dpi musí být kladné číslo, v nastavení je 0.";
    QTest::newRow("negative")
        << QStringList{"[Printer]", "dpi=-600"}
        << "Rozlišení tiskárny [Printer] dpi musí být kladné číslo, v nastavení je -600.";
}

void TestPrinting::unusableDpiSetting() {
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    const SettingsStore store = storeWith(lines);
    QCOMPARE(errorOf([&] { mmToDPI(store, 5); }), message);
    // The geometry reader fails with exactly the same message as the plain conversion, so it reads
    // the dpi itself before any label key.
    QCOMPARE(errorOf([&] { SheetGeometry::read(store); }), message);
}

void TestPrinting::sheetOriginsWithDefaults_data() {
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<int>("position");
    QTest::addColumn<QPoint>("origin");
    const int columns600[] = {425, 2622};
    const int rows600[] = {165, 1275, 2385, 3495, 4605, 5715};
    const int columns300[] = {213, 1311};
    const int rows300[] = {83, 638, 1193, 1748, 2303, 2858};
    // Positions are numbered along rows, two per row and six rows deep. Position n sits in column
    // (n - 1) % 2 and row (n - 1) / 2, so position 4 is column 1, row 1, at (2622, 1275) for 600
    // dpi.
    for (int n = 1; n <= 12; ++n) {
        const int col = (n - 1) % 2;
        const int row = (n - 1) / 2;
        QTest::addRow("600 dpi, position %d", n) << "600" << n << QPoint(columns600[col], rows600[row]);
        QTest::addRow("300 dpi, position %d", n) << "300" << n << QPoint(columns300[col], rows300[row]);
    }
}

void TestPrinting::sheetOriginsWithDefaults() {
    QFETCH(QString, dpi);
    QFETCH(int, position);
    QFETCH(QPoint, origin);
    // No [Stitky] keys at all: the read defaults apply.
    const SettingsStore store = storeWith({"[Printer]", "dpi=" + dpi});
    QCOMPARE(SheetGeometry::read(store).textOrigin(position), origin);
}

void TestPrinting::sheetLettersLandWhereTheyBelong() {
    // At 254 dpi a millimetre is exactly ten pixels, so every letter shows.
    const SettingsStore store = storeWith(
        {"[Printer]", "dpi=254", "[Stitky]", "a=1", "b=2", "c=3", "d=4", "z=5", "y=6", "x=7", "w=8"});
    const SheetGeometry g = SheetGeometry::read(store);
    // Reading the expectations: the first origin lies z + y to the right and a + b down, each
    // later row adds c + d, and the second column adds x + w.
    QCOMPARE(g.textOrigin(1), QPoint(50 + 60, 10 + 20));
    QCOMPARE(g.textOrigin(4), QPoint(70 + 80 + 50 + 60, 30 + 40 + 10 + 20));
    QCOMPARE(g.textOrigin(11), QPoint(50 + 60, 5 * (30 + 40) + 10 + 20));
    QCOMPARE(g.textOrigin(12), QPoint(70 + 80 + 50 + 60, 5 * (30 + 40) + 10 + 20));
}

void TestPrinting::sheetGeometryErrors_data() {
    QTest::addColumn<QStringList>("stitky");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters in a") << QStringList{"a=abc"} << "'abc' is not a valid integer value";
    QTest::newRow("letters in w") << QStringList{"w=15mm"} << "'15mm' is not a valid integer value";
    // Where several keys are bad, the one reported is the first one read: a before b and x before
    // w, whatever order the file lists them in.
    QTest::newRow("a is read before b")
        << QStringList{"b=bad", "a=worse"} << "'worse' is not a valid integer value";
    QTest::newRow("x is read before w")
        << QStringList{"w=late", "x=early"} << "'early' is not a valid integer value";
    QTest::newRow("empty value") << QStringList{"c="} << "'' is not a valid integer value";
    // 5000000 mm * 600 overflows 32 bits, so the conversion's own message appears. A kilometre
    // converts within range but draws the geometry's own message, whose last letter differs, so
    // each row names the check that caught it.
    QTest::newRow("beyond 32 bits") << QStringList{"x=5000000"} << "nesmyslně velká";
    QTest::newRow("a kilometre of label") << QStringList{"c=1000000"} << "nesmyslně velké";
    QTest::newRow("far to the left") << QStringList{"z=-1000000"} << "nesmyslně velké";
}

void TestPrinting::sheetGeometryErrors() {
    QFETCH(QStringList, stitky);
    QFETCH(QString, message);
    const SettingsStore store = storeWith(QStringList{"[Printer]", "dpi=600", "[Stitky]"} + stitky);
    const QString error = errorOf([&] { SheetGeometry::read(store); });
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestPrinting::farAwaySheetStillPrints() {
    // Ten metres per value is absurd but representable: the origins are exact
    // and drawing there neither crashes nor hangs.
    const SettingsStore store = storeWith({"[Printer]", "dpi=600", "[Stitky]", "a=10000", "b=10000",
                                           "c=10000", "d=10000", "z=10000", "y=10000", "x=10000", "w=10000"});
    const SheetGeometry g = SheetGeometry::read(store);
    // 10000 mm at 600 dpi is 6000000 / 25.4 = 236220.47, so 236220 px. Position 12, the second
    // column of the sixth row, lies at z + y + x + w = 4v across and a + b + 5 * (c + d) = 12v
    // down.
    const int v = 236220;
    QCOMPARE(g.textOrigin(12), QPoint(4 * v, 5 * 2 * v + 2 * v));
    // The 200x200 page is far from that origin, so any ink on it would mean a coordinate wrapped
    // around; the test expects none.
    QImage image = paperImage(200, 200, 600);
    QPainter painter(&image);
    PainterSurface surface(painter);
    Pen pen(surface, g.textOrigin(12).x(), g.textOrigin(12).y());
    pen.printText(QStringLiteral("OVĚŘOVACÍ DOLOŽKA"));
    pen.printEnter();
    pen.drawImage(QRect(pen.lineX, pen.penY, 450, 320), paperImage(4, 4, 600));
    painter.end();
    QCOMPARE(inkCount(image), 0);

    // Every position outside 1 to 12 is rejected with a range message, including INT_MIN, whose n
    // - 1 would overflow.
    for (int bad : {0, -1, 13, std::numeric_limits<int>::min()})
        QVERIFY(errorOf([&] { g.textOrigin(bad); }).contains(QStringLiteral("1 až 12")));
}

void TestPrinting::bookSheetOrigins_data() {
    QTest::addColumn<QStringList>("stitky");
    QTest::addColumn<int>("position");
    QTest::addColumn<QPoint>("origin");
    // kc 44 mm is 1039 px, ka 5 mm 118, kb 2 mm 47, kz 16 mm 378, ky 2 mm 47.
    QTest::newRow("defaults, first") << QStringList{} << 1 << QPoint(425, 165);
    QTest::newRow("defaults, last") << QStringList{} << 6 << QPoint(425, 5 * 1039 + 165);
    // The first-start values: ka 13 mm is 307 px, kz 38 mm 898 px.
    QTest::newRow("seeded, third") << QStringList{"ka=13", "kz=38"} << 3
                                   << QPoint(898 + 47, 2 * 1039 + 307 + 47);
    // The clause-sheet keys do not move the book sheet.
    QTest::newRow("clause keys ignored")
        << QStringList{"a=99", "c=1", "z=99"} << 2 << QPoint(425, 1039 + 165);
    // kd adds its 47 px to every row step, so position 4 lies 3 * (1039 + 47) below the first top.
    QTest::newRow("gap between labels") << QStringList{"kd=2"} << 4 << QPoint(425, 3 * (1039 + 47) + 165);
}

void TestPrinting::bookSheetOrigins() {
    QFETCH(QStringList, stitky);
    QFETCH(int, position);
    QFETCH(QPoint, origin);
    const SettingsStore store = storeWith(QStringList{"[Printer]", "dpi=600", "[Stitky]"} + stitky);
    const BookSheetGeometry g = BookSheetGeometry::read(store);
    QCOMPARE(g.textOrigin(position), origin);
    // The book sheet accepts only positions 1 to 6, so 7 and 0 both throw.
    QVERIFY(!errorOf([&] { g.textOrigin(7); }).isEmpty());
    QVERIFY(!errorOf([&] { g.textOrigin(0); }).isEmpty());

    // As on the clause sheet, the key read first is the one reported: ka before kb.
    const SettingsStore broken = storeWith({"[Printer]", "dpi=600", "[Stitky]", "kb=x", "ka=y"});
    QCOMPARE(errorOf([&] { BookSheetGeometry::read(broken); }),
             QStringLiteral("'y' is not a valid integer value"));
}

void TestPrinting::fontsFromSettings() {
    // Without any font section every face falls back to Arial, with sizes 6 and 8.
    const ClauseFonts defaults = ClauseFonts::read(storeWith({"[Printer]", "dpi=600"}));
    QCOMPARE(defaults.basicFace, QStringLiteral("Arial"));
    QCOMPARE(defaults.basicSize, 6);
    QCOMPARE(defaults.headingFace, QStringLiteral("Arial"));
    QCOMPARE(defaults.headingSize, 8);
    QCOMPARE(defaults.dataFace, QStringLiteral("Arial"));

    // The lower-case section and key names are still found, and "+7" is read as 7.
    const ClauseFonts set = ClauseFonts::read(
        storeWith({"[font]", "zakladnifont=Tahoma", "ZakladniVelikost=+7", "NadpisFont=Times New Roman",
                   "NadpisVelikost=12", "UdajeFont=Verdana", "UdajeVelikost=99"}));
    QCOMPARE(set.basicFace, QStringLiteral("Tahoma"));
    QCOMPARE(set.basicSize, 7);
    QCOMPARE(set.headingFace, QStringLiteral("Times New Roman"));
    QCOMPARE(set.headingSize, 12);
    QCOMPARE(set.dataFace, QStringLiteral("Verdana"));
}

void TestPrinting::badFontSizes_data() {
    QTest::addColumn<QStringList>("font");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << QStringList{"ZakladniVelikost=šest"} << "'šest' is not a valid integer value";
    QTest::newRow("empty") << QStringList{"NadpisVelikost="} << "'' is not a valid integer value";
    QTest::newRow("basic read before heading")
        << QStringList{"NadpisVelikost=x", "ZakladniVelikost=y"} << "'y' is not a valid integer value";
    // Sizes must lie in 1 to 100 points; the last row sets both ends of that range and expects no
    // error.
    QTest::newRow("zero") << QStringList{"NadpisVelikost=0"}
                          << "Velikost písma [Font] NadpisVelikost musí být 1 až 100 bodů, v nastavení je 0.";
    QTest::newRow("huge")
        << QStringList{"ZakladniVelikost=5000"}
        << "Velikost písma [Font] ZakladniVelikost musí být 1 až 100 bodů, v nastavení je 5000.";
    QTest::newRow("largest allowed") << QStringList{"ZakladniVelikost=100", "NadpisVelikost=1"} << "";
}

void TestPrinting::badFontSizes() {
    QFETCH(QStringList, font);
    QFETCH(QString, message);
    // Only the font section is written, with no dpi, so reading fonts evidently needs no printer
    // setting.
    const SettingsStore store = storeWith(QStringList{"[Font]"} + font);
    QCOMPARE(errorOf([&] { ClauseFonts::read(store); }), message);
}

void TestPrinting::penAdvancesByTheFontInForce() {
    RecordingSurface surface;
    Pen pen(surface, 100, 1000);
    pen.setFont("Basic", 6);
    pen.printText("abc"); // 3 x 6 x 10
    QCOMPARE(pen.penX, 280);
    // Empty text neither moves the pen nor records a run, so the run count stays at 1.
    pen.printText(QString());
    QCOMPARE(pen.penX, 280);
    QCOMPARE(surface.runs().size(), 1);
    // drawAt writes at an absolute place and leaves the pen where it was, though the run is still
    // recorded.
    pen.drawAt(5, 7, "heading");
    QCOMPARE(pen.penX, 280);
    QCOMPARE(pen.penY, 1000);
    // setSize keeps the face and changes only the size; one letter at 4 points moves the pen 40
    // units, from 280 to 320.
    pen.setSize(4);
    pen.printText("d");
    QCOMPARE(pen.penX, 320);
    // The break uses the size in force now, not the sizes of the runs on the line.
    pen.setSize(9);
    pen.printEnter();
    // The line break returns the pen to its starting x and moves it down by the size now in force:
    // 9 * 20 = 180.
    QCOMPARE(pen.penX, 100);
    QCOMPARE(pen.penY, 1000 + 9 * 20);

    const QList<RecordedRun>& runs = surface.runs();
    // Three runs in call order: "abc", the heading from drawAt, then "d" at 4 points; the empty
    // text left none.
    QCOMPARE(runs.size(), 3);
    QCOMPARE(QPoint(runs[0].x, runs[0].y), QPoint(100, 1000));
    QCOMPARE(QPoint(runs[1].x, runs[1].y), QPoint(5, 7));
    QCOMPARE(QPoint(runs[2].x, runs[2].y), QPoint(280, 1000));
    QCOMPARE(runs[2].size, 4);
}

void TestPrinting::painterSizesTextInPointsOfTheDevice() {
    const Rendered at600 = render("MMMM", 7, false, false, 600, QPoint(10, 10));
    const Rendered at1200 = render("MMMM", 7, false, false, 1200, QPoint(10, 10));
    // 7 points are 58 pixels of em at 600 dpi; the line is a little taller.
    QVERIFY2(at600.height >= 58 && at600.height <= 80, qPrintable(QString::number(at600.height)));
    // Doubling the dpi must roughly double both height and width, within a few pixels of rounding,
    // so the font really resolves against the device's resolution.
    QVERIFY2(qAbs(at1200.height - 2 * at600.height) <= 3,
             qPrintable(QStringLiteral("%1 vs %2").arg(at1200.height).arg(at600.height)));
    QVERIFY2(qAbs(at1200.width - 2 * at600.width) <= 4,
             qPrintable(QStringLiteral("%1 vs %2").arg(at1200.width).arg(at600.width)));
    const Rendered one = render("M", 7, false, false, 600, QPoint(10, 10));
    // Four copies of the same letter measure about four times one copy, so widths add up with no
    // extra spacing.
    QVERIFY(qAbs(at600.width - 4 * one.width) <= 4);
    // The width measured is the width drawn.
    const QRect ink = inkBounds(at600.image);
    // The dark pixels span the measured width to within an eighth of it.
    QVERIFY2(qAbs(ink.width() - at600.width) <= at600.width / 8,
             qPrintable(QStringLiteral("ink %1, measured %2").arg(ink.width()).arg(at600.width)));
}

void TestPrinting::painterPlacesTheTopOfTheCellAtY() {
    const QPoint at(300, 120);
    const Rendered r = render("MÉ", 20, false, false, 600, at);
    const QRect ink = inkBounds(r.image);
    QVERIFY(!ink.isEmpty());
    // Capitals start near x and hang below the top of the cell, inside it.
    QVERIFY2(ink.left() >= at.x() && ink.left() <= at.x() + r.height / 4,
             qPrintable(QString::number(ink.left())));
    // Even the accent over É stays below y and every letter ends inside the cell, so y is the top
    // of the cell and not the baseline.
    QVERIFY2(ink.top() >= at.y() && ink.bottom() < at.y() + r.height,
             qPrintable(QStringLiteral("%1..%2, cell %3").arg(ink.top()).arg(ink.bottom()).arg(r.height)));
}

void TestPrinting::painterDrawsBoldAndStrikeOut() {
    const QString text = QStringLiteral("vlastnoručně");
    const Rendered regular = render(text, 12, false, false, 600, QPoint(20, 20));
    const Rendered bold = render(text, 12, true, false, 600, QPoint(20, 20));
    const Rendered struck = render(text, 12, false, true, 600, QPoint(20, 20));
    // Bold text leaves more than 1.2 times the ink of regular text.
    QVERIFY(inkCount(bold.image) > inkCount(regular.image) * 6 / 5);
    // Regular letters have no dark row longer than a third of the text, while the struck-out line
    // runs across more than nine tenths of it.
    QVERIFY(longestInkRow(regular.image) < regular.width / 3);
    QVERIFY(longestInkRow(struck.image) > struck.width * 9 / 10);
}

void TestPrinting::painterStretchesImages() {
    QImage logo(2, 2, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QImage page = paperImage(600, 400, 600);
    {
        QPainter painter(&page);
        PainterSurface surface(painter);
        // The 2x2 red image is stretched over the whole 300x150 rectangle, and the null image
        // after it draws nothing.
        surface.drawImage(QRect(100, 50, 300, 150), logo);
        surface.drawImage(QRect(0, 0, 50, 50), QImage()); // nothing to draw
    }
    // Points just inside the corners are red and points five pixels outside each edge are white,
    // so the image fills its rectangle exactly.
    QCOMPARE(page.pixel(250, 125), qRgb(255, 0, 0));
    QCOMPARE(page.pixel(103, 53), qRgb(255, 0, 0));
    QCOMPARE(page.pixel(396, 196), qRgb(255, 0, 0));
    QCOMPARE(page.pixel(95, 125), qRgb(255, 255, 255));
    QCOMPARE(page.pixel(405, 125), qRgb(255, 255, 255));
    QCOMPARE(page.pixel(250, 45), qRgb(255, 255, 255));
    QCOMPARE(page.pixel(250, 205), qRgb(255, 255, 255));
    QCOMPARE(page.pixel(10, 10), qRgb(255, 255, 255));
}

void TestPrinting::pdfCarriesTextWherePlaced() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    const QString pdf = m_sandbox->root() + QStringLiteral("/page.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // With zero margins the device's (0, 0) is the corner of the page, so a pixel maps to
        // points simply by 72 / 600.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        PainterSurface surface(painter);
        const SheetGeometry g = SheetGeometry::read(storeWith({"[Printer]", "dpi=600"}));
        Pen pen(surface, g.textOrigin(4).x(), g.textOrigin(4).y());
        pen.setFont("Arial", 7, true);
        pen.printText(QStringLiteral("OVĚŘOVACÍ"));
        pen.printEnter();
        pen.setFont("Arial", 6, false, true);
        pen.printText(QStringLiteral("částečný/á*"));
    }
    QProcess process;
    // With -bbox pdftotext writes each word with its box as HTML, and "-" sends that to standard
    // output.
    process.start(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(10000));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Position 4 is column 2, row 2: 2622 x 1275 pixels, in points of 1/72 inch.
    const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    QHash<QString, QPointF> words;
    for (const QRegularExpressionMatch& m : word.globalMatch(html))
        words.insert(m.captured(3), QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    QVERIFY2(words.contains(QStringLiteral("OVĚŘOVACÍ")), qPrintable(html));
    QVERIFY2(words.contains(QStringLiteral("částečný/á*")), qPrintable(html));
    const QPointF heading = words.value(QStringLiteral("OVĚŘOVACÍ"));
    const QPointF next = words.value(QStringLiteral("částečný/á*"));
    // 2622 * 72 / 600 = 314.64 pt and 1275 * 72 / 600 = 153 pt; the vertical tolerance is wider
    // because pdftotext's box top is that of the font, not of the cell.
    QVERIFY2(qAbs(heading.x() - 2622 * 72.0 / 600) < 1.5, qPrintable(QString::number(heading.x())));
    QVERIFY2(qAbs(heading.y() - 1275 * 72.0 / 600) < 2.5, qPrintable(QString::number(heading.y())));
    QVERIFY2(qAbs(next.x() - heading.x()) < 1.0, "the second line starts under the first");
    // The break advanced by the height of the 7-point line, about 8 points.
    QVERIFY2(next.y() - heading.y() > 6.5 && next.y() - heading.y() < 10,
             qPrintable(QString::number(next.y() - heading.y())));
}

void TestPrinting::pdfOfTextShapedOnceIsTheSame_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("300 dpi") << 300;
    QTest::newRow("600 dpi") << 600;
}

// Drawn on a PDF from glyphs shaped once per text, a sheet is the same PDF
// as drawn text by text: the same glyphs at the same places, the same fonts,
// the same strike-out lines.
void TestPrinting::pdfOfTextShapedOnceIsTheSame() {
    QFETCH(int, dpi);
    // shapedOnce starts true, so the first call has to clear it for the check after it to pass.
    bool shapedOnce = true;
    const QList<QByteArray> asText = pdfStreams(pdfOfTwoLabels(dpi, false, &shapedOnce));
    QVERIFY(!shapedOnce);
    const QList<QByteArray> asGlyphs = pdfStreams(pdfOfTwoLabels(dpi, true, &shapedOnce));
    QVERIFY(shapedOnce);
    // Counting " Tj" text-showing operators across the streams proves the page really holds text
    // (more than 100 shows) before the streams are compared.
    QVERIFY(asText.size() >= 3); // the page and a font with its map at least
    qsizetype glyphs = 0;
    for (const QByteArray& stream : asText)
        glyphs += stream.count(" Tj");
    QVERIFY2(glyphs > 100, qPrintable(QString::number(glyphs)));
    // Both renderings must give the same number of streams with identical bytes at each index.
    QCOMPARE(asGlyphs.size(), asText.size());
    for (qsizetype i = 0; i < asText.size(); ++i)
        QVERIFY2(asGlyphs[i] == asText[i], qPrintable(QStringLiteral("stream %1 differs").arg(i)));

    // Elsewhere (the preview on the screen, an image) text is drawn as text.
    QImage image = paperImage(100, 100, 600);
    QPainter painter(&image);
    PainterSurface surface(painter);
    // On an image device the request to shape text once is refused, and the surface reports so.
    surface.shapeEachTextOnce();
    QVERIFY(!surface.shapesEachTextOnce());
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
