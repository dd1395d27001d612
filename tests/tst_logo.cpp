/*
 * Checks the conversion of JPEG pictures into the logo bitmap and the sizing of its preview. init
 * gives each test a fresh AppDataSandbox and cleanup drops it, and each conversion writes through
 * convertLogo into the sandbox's logo path. The written file is parsed byte by byte with parseBmp
 * and rawPixel. It is then compared with the colours the fixture was drawn with and, where Qt
 * decodes the source correctly, with Qt's own reading of the JPEG. Bad inputs must raise an
 * AppError whose message starts with a fixed prefix and names the reason, and they must leave any
 * earlier logo exactly as it was.
 */
#include "JpegEncoder.h"
#include "TestSupport.h"

#include "base/AppError.h"
#include "logo/LogoConversion.h"
#include "logo/LogoPreview.h"

#include <QColor>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <memory>

namespace {

// The header fields of a bitmap file, read straight from its bytes.
struct BmpHeader {
    QByteArray magic;
    // Bytes 2 to 5: the total size the file declares, which the test checks against the bytes
    // actually read.
    quint32 fileSize = 0;
    // Where the pixel rows start: 54 for 24 and 32 bits, or 54 plus a 1024-byte palette for 8
    // bits.
    quint32 dataOffset = 0;
    quint32 infoSize = 0;
    qint32 width = 0;
    // Positive for bottom-up row order, which rawPixel relies on.
    qint32 height = 0;
    quint16 planes = 0;
    quint16 bits = 0;
    quint32 compression = 0;
    quint32 imageSize = 0;
    // Palette length; the 8-bit grey output must declare 256.
    quint32 coloursUsed = 0;
};

// Reads the 14-byte file header and the 40-byte info header at their fixed little-endian offsets.
// Input shorter than those 54 bytes yields a header of zeros, which then fails the callers'
// comparisons instead of reading past the end.
BmpHeader parseBmp(const QByteArray& bytes) {
    BmpHeader h;
    if (bytes.size() < 54)
        return h;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    h.magic = bytes.left(2);
    h.fileSize = qFromLittleEndian<quint32>(p + 2);
    h.dataOffset = qFromLittleEndian<quint32>(p + 10);
    h.infoSize = qFromLittleEndian<quint32>(p + 14);
    h.width = qFromLittleEndian<qint32>(p + 18);
    h.height = qFromLittleEndian<qint32>(p + 22);
    h.planes = qFromLittleEndian<quint16>(p + 26);
    h.bits = qFromLittleEndian<quint16>(p + 28);
    h.compression = qFromLittleEndian<quint32>(p + 30);
    h.imageSize = qFromLittleEndian<quint32>(p + 34);
    h.coloursUsed = qFromLittleEndian<quint32>(p + 46);
    return h;
}

// Bytes per stored row, rounded up to a multiple of 4. For 101 pixels at 24 bits, (2424 + 31) / 32
// * 4 = 304, so one padding byte follows the 303 used.
int stride(const BmpHeader& h) {
    return (h.width * h.bits + 31) / 32 * 4;
}

// The pixel at (x, y) counted from the top, read from the raw bottom-up rows.
QRgb rawPixel(const QByteArray& bytes, const BmpHeader& h, int x, int y) {
    // Rows are stored bottom-up, so top-counted row y lies height - 1 - y rows after the data
    // start.
    const auto* row = reinterpret_cast<const uchar*>(bytes.constData()) + h.dataOffset +
                      qsizetype(h.height - 1 - y) * stride(h);
    if (h.bits == 8) {
        // An 8-bit pixel is an index into the palette that directly follows the 54-byte header;
        // each entry takes 4 bytes in blue, green, red, reserved order.
        const uchar* entry = reinterpret_cast<const uchar*>(bytes.constData()) + 54 + 4 * row[x];
        return qRgb(entry[2], entry[1], entry[0]);
    }
    // 24 and 32 bit pixels are stored blue first, so the bytes are swapped into qRgb's red, green,
    // blue order; a 32-bit pixel's fourth byte is skipped.
    const uchar* px = row + x * (h.bits / 8);
    return qRgb(px[2], px[1], px[0]);
}

// True when each of the three channels differs by at most tolerance; alpha is ignored. The tests
// pass 6 to allow for lossy coding.
bool closeTo(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Used as the compared value in QCOMPARE and in failure messages, so a mismatch shows all three
// channels at once.
QString rgbText(QRgb c) {
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Quadrant centres in the order top left, top right, bottom left, bottom right, which is the order
// of the colour lists. For 101 x 61 they are (25, 15), (75, 15), (25, 45) and (75, 45).
QList<QPoint> quadrantCentres(int w, int h) {
    return {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
}

// Rewrites the size in the frame header, leaving the rest of the file as it is.
QByteArray withDeclaredSize(QByteArray jpeg, quint16 width, quint16 height) {
    // Starts after the two-byte start-of-image marker and steps from segment to segment while each
    // one begins with 0xFF.
    qsizetype i = 2;
    while (i + 9 < jpeg.size() && uchar(jpeg[i]) == 0xFF) {
        const uchar code = uchar(jpeg[i + 1]);
        // Codes 0xC0 to 0xC2 are the baseline, extended and progressive frame headers. In them the
        // big-endian height sits 5 bytes after the marker and the width 7 bytes after it.
        if (code >= 0xC0 && code <= 0xC2) {
            auto* p = reinterpret_cast<uchar*>(jpeg.data()) + i;
            qToBigEndian<quint16>(height, p + 5);
            qToBigEndian<quint16>(width, p + 7);
            return jpeg;
        }
        // Skips the two marker bytes plus the big-endian segment length, which counts its own two
        // bytes.
        i += 2 + qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(jpeg.constData()) + i + 2);
    }
    // With no frame header found, an empty array is returned; badInputChangesNothing refuses an
    // empty byte row through its own check.
    return {};
}

// The fixed opening of every decoding error, with the path in native separators, as the refusal
// tests require.
QString decodingErrorStart(const QString& path) {
    return QStringLiteral("Obrázek „%1“ nelze načíst jako JPEG: ").arg(QDir::toNativeSeparators(path));
}

// Colours of the generated pictures (tools/make_logo_fixtures.cpp).
const QList<QRgb> kColours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(250, 240, 120)};
// One grey level per quadrant, equal on all channels, as expected of the 8-bit output.
const QList<QRgb> kGreys{qRgb(20, 20, 20), qRgb(90, 90, 90), qRgb(160, 160, 160), qRgb(240, 240, 240)};
// Ink (0,255,255,0), (255,0,0,0), (0,0,0,128), (128,0,0,64) as light.
const QList<QRgb> kInksAsLight{qRgb(255, 0, 0), qRgb(0, 255, 255), qRgb(127, 127, 127), qRgb(95, 191, 191)};

} // namespace

// Qt Test runs each private slot as a test, with init before and cleanup after every one; each
// _data slot supplies the rows of the slot with the same stem.
class TestLogo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void writtenBitmap_data();
    void writtenBitmap();
    void largeColourPicture();
    void replacesEarlierLogo();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void unwritableTargetReported();
    void previewSize_data();
    void previewSize();

private:
    // A fresh data directory for each test, destroyed in cleanup so one test's files do not reach
    // the next.
    std::unique_ptr<AppDataSandbox> m_sandbox;
    QString m_logo;
};

void TestLogo::init() {
    m_sandbox = std::make_unique<AppDataSandbox>();
    m_sandbox->makeDataDir();
    // Asked only after the sandbox exists, so the path points inside it.
    m_logo = DataDir::logoFile();
}

void TestLogo::cleanup() {
    // Resetting destroys the sandbox together with whatever the test wrote into it.
    m_sandbox.reset();
}

void TestLogo::writtenBitmap_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<QRgb>>("quadrants");
    // Qt's own JPEG reader as a second opinion, where it reads the file right.
    QTest::addColumn<bool>("sameAsQt");

    // 101 pixels at 24 bits need 303 bytes a row, padded to 304, so every row carries padding.
    QTest::newRow("colour, padded rows") << "colour-101x61.jpg" << 101 << 61 << 24 << kColours << true;
    QTest::newRow("colour 100 x 80") << "colour-100x80.jpg" << 100 << 80 << 24 << kColours << true;
    QTest::newRow("progressive colour") << "progressive-64x48.jpg" << 64 << 48 << 24 << kColours << true;
    QTest::newRow("orientation mark not applied")
        << "exif-turned-101x61.jpg" << 101 << 61 << 24 << kColours << true;
    QTest::newRow("grey, 3 bytes of padding") << "grey-37x23.jpg" << 37 << 23 << 8 << kGreys << true;
    // CMYK sources come out at 32 bits, whose fourth byte the test requires to be 255.
    QTest::newRow("CMYK stored inverted, Adobe marker")
        << "cmyk-adobe-33x17.jpg" << 33 << 17 << 32 << kInksAsLight << true;
    // Qt takes every CMYK file for inverted, so it would show these wrong.
    QTest::newRow("CMYK stored plain, no marker")
        << "cmyk-plain-33x17.jpg" << 33 << 17 << 32 << kInksAsLight << false;
    QTest::newRow("YCCK") << "ycck-33x17.jpg" << 33 << 17 << 32 << kInksAsLight << true;
}

void TestLogo::writtenBitmap() {
    QFETCH(QString, file);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(QList<QRgb>, quadrants);
    QFETCH(bool, sameAsQt);

    const QString jpeg = testDataPath(QStringLiteral("logo/") + file);
    convertLogo(jpeg, m_logo);
    const QByteArray bytes = readBytes(m_logo);
    const BmpHeader h = parseBmp(bytes);

    // 8-bit output carries 256 palette entries of 4 bytes each, between the headers and the
    // pixels.
    const int paletteSize = bits == 8 ? 1024 : 0;
    // Same rounding as stride; for 33 pixels at 32 bits it gives 132 with no padding.
    const int rowBytes = (width * bits + 31) / 32 * 4;
    QCOMPARE(h.magic, QByteArray("BM"));
    QCOMPARE(h.infoSize, 40u);
    QCOMPARE(h.width, width);
    QCOMPARE(h.height, height); // positive: bottom-up rows
    QCOMPARE(h.planes, quint16(1));
    QCOMPARE(h.bits, quint16(bits));
    QCOMPARE(h.compression, 0u);
    QCOMPARE(h.dataOffset, quint32(54 + paletteSize));
    QCOMPARE(h.imageSize, quint32(rowBytes * height));
    QCOMPARE(h.fileSize, quint32(bytes.size()));
    // Offset plus image size must equal the file length exactly, so nothing trails the pixel data.
    QCOMPARE(qsizetype(h.dataOffset) + h.imageSize, bytes.size());

    if (bits == 8) {
        QCOMPARE(h.coloursUsed, 256u);
        for (int i = 0; i < 256; ++i) {
            const QByteArray entry = bytes.mid(54 + 4 * i, 4);
            // Entry i must be the grey (i, i, i) followed by a zero byte, so a pixel's index is
            // its brightness.
            QCOMPARE(entry, QByteArray(3, char(i)) + '\0');
        }
    }
    // Bytes that carry pixels in each row; the rest up to rowBytes is padding. For 37 grey pixels,
    // 37 of 40 bytes are used.
    const int used = width * bits / 8;
    for (int y = 0; y < height; ++y) {
        // Rows are walked in file order, since padding and the fourth byte do not depend on which
        // way up a row is.
        const qsizetype row = h.dataOffset + qsizetype(y) * rowBytes;
        QVERIFY2(bytes.mid(row + used, rowBytes - used).count('\0') == rowBytes - used,
                 "row padding is not zero");
        if (bits == 32) {
            for (int x = 0; x < width; ++x)
                QCOMPARE(uchar(bytes[row + 4 * x + 3]), uchar(255));
        }
    }

    QImage image;
    QVERIFY(image.load(m_logo));
    QCOMPARE(image.size(), QSize(width, height));
    // Qt may read a 32-bit bitmap with an alpha channel; if it does, the picture must be opaque.
    QVERIFY(!image.hasAlphaChannel() || image.pixelColor(0, 0).alpha() == 255);
    // Only the palette output may read back as greyscale.
    QCOMPARE(image.isGrayscale(), bits == 8);

    const QList<QPoint> centres = quadrantCentres(width, height);
    for (int q = 0; q < 4; ++q) {
        const QPoint p = centres[q];
        const QRgb got = image.pixel(p);
        // The raw bytes and Qt's reading of the written bitmap must agree exactly, which confirms
        // the row and channel order that rawPixel assumes.
        QCOMPARE(rgbText(rawPixel(bytes, h, p.x(), p.y())), rgbText(got));
        // Within 6 per channel of the colour the fixture's quadrant was drawn with.
        QVERIFY2(closeTo(got, quadrants[q], 6), qPrintable(QStringLiteral("quadrant %1: %2, expected %3")
                                                               .arg(q)
                                                               .arg(rgbText(got), rgbText(quadrants[q]))));
    }

    if (sameAsQt) {
        // Decodes the source JPEG with Qt for a pixel-by-pixel comparison with the converted
        // bitmap.
        const QImage reference(jpeg);
        QCOMPARE(reference.size(), image.size());
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
                worst = std::max(
                    {worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
            }
        }
        // At most one unit of difference on any channel of any pixel.
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("differs from Qt's reading by %1").arg(worst)));
    }
}

// The picture is generated into the sandbox rather than read from test data. At 2000 pixels a
// 24-bit row is 6000 bytes, already a multiple of 4, so the file is exactly 54 + 6000 * 1500
// bytes.
void TestLogo::largeColourPicture() {
    JpegFixture f;
    f.width = 2000;
    f.height = 1500;
    f.quadrants = {{{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {250, 240, 120, 0}}};
    const QString jpeg = m_sandbox->root() + QStringLiteral("/photo.jpg");
    QVERIFY(writeBytes(jpeg, encodeJpeg(f)));

    convertLogo(jpeg, m_logo);
    const QByteArray bytes = readBytes(m_logo);
    const BmpHeader h = parseBmp(bytes);
    QCOMPARE(h.width, 2000);
    QCOMPARE(h.height, 1500);
    QCOMPARE(h.bits, quint16(24));
    QCOMPARE(bytes.size(), 54 + 2000 * 3 * 1500);

    QImage image;
    QVERIFY(image.load(m_logo));
    QCOMPARE(image.size(), QSize(2000, 1500));
    // Without a box argument the preview fits 121 pixels: 1500 * 121 / 2000 = 90.75, shown as 90.
    QCOMPARE(logoPreviewSize(image.size()), QSize(121, 90));
    const QList<QPoint> centres = quadrantCentres(2000, 1500);
    for (int q = 0; q < 4; ++q)
        QVERIFY2(closeTo(image.pixel(centres[q]), kColours[q], 6),
                 qPrintable(rgbText(image.pixel(centres[q]))));
}

// Converting twice into the same path: the second result replaces the first completely, even when
// the bit depth changes from 8 to 24.
void TestLogo::replacesEarlierLogo() {
    convertLogo(testDataPath(QStringLiteral("logo/grey-37x23.jpg")), m_logo);
    QCOMPARE(parseBmp(readBytes(m_logo)).bits, quint16(8));

    convertLogo(testDataPath(QStringLiteral("logo/colour-100x80.jpg")), m_logo);
    const QByteArray bytes = readBytes(m_logo);
    const BmpHeader h = parseBmp(bytes);
    QCOMPARE(h.bits, quint16(24));
    QCOMPARE(h.width, 100);
    // 100 pixels at 24 bits make 300 bytes a row with no padding.
    QCOMPARE(bytes.size(), 54 + 300 * 80);
    // logo.bmp is the only file in the data directory, so the conversion leaves no extra file
    // behind.
    QCOMPARE(QDir(m_sandbox->dataDir()).entryList(QDir::Files), QStringList{QStringLiteral("logo.bmp")});
}

void TestLogo::badInputChangesNothing_data() {
    QTest::addColumn<QString>("fixture"); // a file of tests/data/logo, or written from bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // The valid picture from which the damaged variants below are derived.
    const QByteArray good = readBytes(testDataPath(QStringLiteral("logo/colour-101x61.jpg")));
    QVERIFY(!good.isEmpty());

    QTest::newRow("truncated")
        << "truncated.jpg" << QByteArray()
        << "soubor je neúplný, data obrázku předčasně končí (Premature end of JPEG file)";
    QTest::newRow("truncated progressive")
        << "truncated-progressive.jpg" << QByteArray() << "Premature end of JPEG file";
    // Dropping the last two bytes removes only the end-of-image marker.
    QTest::newRow("end marker only missing") << QString() << good.chopped(2) << "Premature end of JPEG file";
    QTest::newRow("PNG named .jpg") << "png-renamed.jpg" << QByteArray()
                                    << "chyba dekodéru JPEG (Not a JPEG file: starts with 0x89 0x50)";
    QTest::newRow("empty file") << "empty.jpg" << QByteArray() << "soubor je prázdný";
    // A start-of-image marker followed directly by an end-of-image marker, with no frame between
    // them.
    QTest::newRow("start and end markers only")
        << QString() << QByteArray("\xFF\xD8\xFF\xD9", 4) << "JPEG datastream contains no image";
    // A zero width written into an otherwise valid frame header.
    QTest::newRow("width 0 declared") << QString() << withDeclaredSize(good, 0, 61) << "Empty JPEG image";
    // 65000 x 65000 is 4,225,000,000 pixels, far over the 100 million cap.
    QTest::newRow("65000 x 65000 declared")
        << QString() << withDeclaredSize(good, 65000, 65000)
        << "obrázek je příliš velký (65000 x 65000 bodů), lze načíst nejvýše 100 milionů bodů";
    // 10001 x 10000 is 100,010,000 pixels, just past 100 million; 10000 x 10000 would be exactly
    // 100 million.
    QTest::newRow("just over the pixel cap") << QString() << withDeclaredSize(good, 10001, 10000)
                                             << "obrázek je příliš velký (10001 x 10000 bodů)";
    // Names in angle brackets are not files; the test slot builds them.
    QTest::newRow("file over 256 MB") << "<oversized>" << QByteArray() << "soubor je větší než 256 MB";
#ifdef Q_OS_UNIX
    // An absolute path is used as it stands. /dev/zero never ends, so it must be refused before
    // any reading.
    QTest::newRow("endless device") << "/dev/zero" << QByteArray() << "nejde o běžný soubor";
#endif
    QTest::newRow("missing file") << "<missing>" << QByteArray() << "soubor nelze otevřít";
    QTest::newRow("directory") << "<directory>" << QByteArray() << "soubor nelze otevřít";
}

void TestLogo::badInputChangesNothing() {
    QFETCH(QString, fixture);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    const QByteArray good = readBytes(testDataPath(QStringLiteral("logo/colour-101x61.jpg")));
    QString jpeg;
    // Chooses the source from the fixture column: a placeholder, an absolute path, the row's bytes
    // written to the sandbox when the column is empty, or else a file of the logo test data.
    if (fixture == QLatin1String("<missing>"))
        jpeg = m_sandbox->root() + QStringLiteral("/gone.jpg");
    else if (fixture == QLatin1String("<directory>"))
        jpeg = m_sandbox->root();
    else if (fixture == QLatin1String("<oversized>")) {
        // Sparse: takes no time to make, and it must be refused unread.
        jpeg = m_sandbox->root() + QStringLiteral("/huge.jpg");
        QFile huge(jpeg);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.write(good) == good.size());
        // Grows the file to one byte over 256 MB. The valid JPEG at its start does not matter,
        // because the size alone must cause the refusal.
        QVERIFY(huge.resize((256LL << 20) + 1));
    } else if (fixture.startsWith(u'/'))
        jpeg = fixture;
    else if (fixture.isEmpty()) {
        jpeg = m_sandbox->root() + QStringLiteral("/bad.jpg");
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeBytes(jpeg, bytes));
    } else
        jpeg = testDataPath(QStringLiteral("logo/") + fixture);

    // Runs the conversion and requires an AppError that starts with the fixed prefix and contains
    // the row's reason; getting through without a throw fails the test.
    const auto expectRefusal = [&] {
        try {
            convertLogo(jpeg, m_logo);
        } catch (const AppError& e) {
            QVERIFY2(e.message().startsWith(decodingErrorStart(jpeg)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            return;
        }
        QFAIL("no error raised");
    };

    // Without an earlier logo no file appears.
    expectRefusal();
    // QVERIFY and QFAIL inside the lambda return only from the lambda, so the slot has to check
    // for failure itself before going on.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFile::exists(m_logo));

    // An earlier logo stays as it was, byte for byte, and no stray file is left.
    convertLogo(testDataPath(QStringLiteral("logo/grey-37x23.jpg")), m_logo);
    // Copy of the earlier logo, made by a good conversion, for the byte-for-byte comparison after
    // the refusal.
    const QByteArray earlier = readBytes(m_logo);
    QVERIFY(!earlier.isEmpty());
    expectRefusal();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(readBytes(m_logo), earlier);
    QCOMPARE(QDir(m_sandbox->dataDir()).entryList(QDir::Files), QStringList{QStringLiteral("logo.bmp")});
}

// The target lies in a folder that does not exist. The converter must report it with this exact
// message and leave no file at that path.
void TestLogo::unwritableTargetReported() {
    const QString target = m_sandbox->root() + QStringLiteral("/no such folder/logo.bmp");
    try {
        convertLogo(testDataPath(QStringLiteral("logo/colour-100x80.jpg")), target);
        QFAIL("no error raised");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(target)));
    }
    QVERIFY(!QFile::exists(target));
}

// Each row gives a picture size, a square box and the size shown. The picture shrinks to fit the
// box with its proportions kept, and it is not enlarged.
void TestLogo::previewSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("box");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("photo 2000 x 1500") << QSize(2000, 1500) << 121 << QSize(121, 90);
    QTest::newRow("small, own size") << QSize(100, 80) << 121 << QSize(100, 80);
    QTest::newRow("exactly the box") << QSize(121, 121) << 121 << QSize(121, 121);
    QTest::newRow("tiny, never enlarged") << QSize(3, 2) << 121 << QSize(3, 2);
    // 122 x 121 scaled by 121/122 gives 121 x 120.008, shown as 120.
    QTest::newRow("one pixel too wide") << QSize(122, 121) << 121 << QSize(121, 120);
    QTest::newRow("one pixel too high") << QSize(121, 122) << 121 << QSize(120, 121);
    QTest::newRow("square, large") << QSize(500, 500) << 121 << QSize(121, 121);
    // The height decides: 200 * 121 / 400 = 60.5, shown as 60.
    QTest::newRow("upright 200 x 400") << QSize(200, 400) << 121 << QSize(60, 121);
    QTest::newRow("wide but within the height") << QSize(300, 100) << 121 << QSize(121, 40);
    QTest::newRow("high but within the width") << QSize(100, 300) << 121 << QSize(40, 121);
    // Exact quotients that floating point would truncate one short.
    QTest::newRow("121 / 2.2 is 55") << QSize(132, 60) << 121 << QSize(121, 55);
    // 62 * 121 / 242 = 7502 / 242 = 31 exactly.
    QTest::newRow("121 x 62/242 is 31") << QSize(62, 242) << 121 << QSize(31, 121);
    // 10 * 121 / 5000 = 0.242, raised to 1 so the picture does not vanish.
    QTest::newRow("sliver stays visible") << QSize(5000, 10) << 121 << QSize(121, 1);
    QTest::newRow("upright sliver") << QSize(3, 4000) << 121 << QSize(1, 121);
    QTest::newRow("other box") << QSize(100, 80) << 50 << QSize(50, 40);
    // An empty picture stays 0 x 0 rather than being raised to 1 x 1.
    QTest::newRow("empty picture") << QSize(0, 0) << 121 << QSize(0, 0);
}

void TestLogo::previewSize() {
    QFETCH(QSize, picture);
    QFETCH(int, box);
    QFETCH(QSize, shown);
    // Uses the two-argument form; largeColourPicture calls it without a box and gets the same
    // result as box 121.
    QCOMPARE(logoPreviewSize(picture, box), shown);
}

// Only images and files are involved, so no GUI application is created.
QTEST_GUILESS_MAIN(TestLogo)
#include "tst_logo.moc"
