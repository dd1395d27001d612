/*
 * Builds a calibration page from sheet settings in millimetres and draws it with filled rectangles
 * and text. ofClauseSheet and ofBookSheet turn the millimetres into text origins through the sheet
 * geometry, derive each label's outline from its origin, and add a legend listing the values
 * entered. drawCalibrationPage then paints rulers along the top and left edges, the outlines, a
 * numbered cross at every origin and the legend under the first cross. Every size comes from the
 * pixels helper at the page's dpi.
 */
#include "printing/CalibrationPage.h"

#include "printing/SheetGeometry.h"
#include "printing/Units.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;

// Millimetres to pixels, rounded to nearest: 1.5 mm at 600 dpi is 900 / 25.4 = 35.4, so 35.
int pixels(double mm, int dpi) {
    return int(std::lround(mm * dpi / 25.4));
}

// Pairs letter i with value i, giving for example "A 12, B 3"; letters must hold at least count
// entries.
QString valueList(const QStringList& letters, const int* mm, int count) {
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("%1 %2").arg(letters[i]).arg(mm[i]);
    return parts.join(QStringLiteral(", "));
}

QStringList legendOf(const QString& title, const QString& values) {
    return {title, values, QStringLiteral("+ začátek textu, rámeček = okraj štítku"),
            QStringLiteral("Přiložte na arch štítků proti světlu.")};
}

// A line along an edge or a measure, as a filled bar centred on its pixel:
// it prints the same on every printer and can be read back to the pixel.
void bar(QPainter& p, int x, int y, int length, bool horizontal, int width) {
    // The rectangle starts half the width before the given line, so width 3 covers y - 1 to y + 1.
    const int half = width / 2;
    if (horizontal)
        p.fillRect(QRect(x, y - half, length, width), Qt::black);
    else
        p.fillRect(QRect(x - half, y, width, length), Qt::black);
}

QFont font(int points, int dpi, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    // Points become millimetres (1 pt = 25.4 / 72 mm) and then pixels, so 5 pt at 600 dpi is 1.76
    // mm, or 42 pixels; never below 1.
    f.setPixelSize(std::max(1, pixels(points * 25.4 / 72.0, dpi)));
    f.setBold(bold);
    return f;
}

void text(QPainter& p, int x, int y, const QString& s) {
    // y is the top of the text; adding the ascent gives the baseline that QPainter::drawText
    // expects.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), s);
}

void rulers(QPainter& p, const CalibrationPage& page, int w) {
    const int dpi = page.dpi;
    // The edge bars are centred on w / 2, so they cover pixels 0 to w - 1 and begin exactly at the
    // origin of the measures.
    bar(p, 0, w / 2, page.printable.width(), true, w);
    bar(p, w / 2, 0, page.printable.height(), false, w);
    p.setFont(font(5, dpi));
    // The first pass (top = 1) ticks the top edge downward at each millimetre along x, and the
    // second ticks the left edge rightward along y; ticks stop before the printable extent.
    for (int top = 1; top >= 0; --top) {
        const int extent = top ? page.printable.width() : page.printable.height();
        for (int mm = 1;; ++mm) {
            const int at = mmToDPI(mm, dpi);
            if (at >= extent)
                break;
            // Ticks are 3.5 mm long every 10 mm, 2.2 mm every 5 mm and 1.2 mm otherwise; only the
            // 10 mm ticks get a number.
            const double length = mm % 10 == 0 ? 3.5 : (mm % 5 == 0 ? 2.2 : 1.2);
            bar(p, top ? at : 0, top ? 0 : at, pixels(length, dpi), !top, w);
            if (mm % 10 != 0)
                continue;
            const QString number = QString::number(mm);
            if (top)
                text(p, at + pixels(0.5, dpi), pixels(1.2, dpi), number);
            else
                text(p, pixels(1.2, dpi), at + pixels(0.4, dpi), number);
        }
    }
}

CalibrationPage pageOf(int dpi, QSize printable, const QList<QRect>& labels, const QList<QPoint>& origins,
                       const QStringList& legend) {
    CalibrationPage page;
    page.dpi = dpi;
    page.printable = printable;
    page.labels = labels;
    page.origins = origins;
    page.legend = legend;
    return page;
}

} // namespace

CalibrationPage CalibrationPage::ofClauseSheet(const std::array<int, 8>& mm, int dpi, QSize printable) {
    const SheetGeometry g = SheetGeometry::fromMillimetres(mm, dpi);
    QList<QRect> labels;
    QList<QPoint> origins;
    for (int n = 1; n <= SheetGeometry::kPositions; ++n) {
        const QPoint origin = g.textOrigin(n);
        origins << origin;
        // The label's top-left lies y to the left of and b above the text origin, undoing the
        // offsets textOrigin added; the label is x wide and c high.
        labels << QRect(origin.x() - g.y, origin.y() - g.b, g.x, g.c);
    }
    const QStringList letters = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                 QStringLiteral("D"), QStringLiteral("Z"), QStringLiteral("Y"),
                                 QStringLiteral("X"), QStringLiteral("W")};
    return pageOf(dpi, printable, labels, origins,
                  legendOf(QStringLiteral("Zkušební tisk doložek, hodnoty v mm:"),
                           valueList(letters, mm.data(), int(mm.size()))));
}

CalibrationPage CalibrationPage::ofBookSheet(const std::array<int, 6>& mm, int dpi, QSize printable) {
    const BookSheetGeometry g = BookSheetGeometry::fromMillimetres(mm, dpi);
    const int width = mmToDPI(BookSheetGeometry::kLabelWidthMm, dpi);
    QList<QRect> labels;
    QList<QPoint> origins;
    for (int n = 1; n <= BookSheetGeometry::kPositions; ++n) {
        const QPoint origin = g.textOrigin(n);
        origins << origin;
        // Book labels have no width setting, so every outline uses the fixed width.
        labels << QRect(origin.x() - g.y, origin.y() - g.b, width, g.c);
    }
    const QStringList letters = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                 QStringLiteral("D"), QStringLiteral("Z"), QStringLiteral("Y")};
    return pageOf(dpi, printable, labels, origins,
                  legendOf(QStringLiteral("Zkušební tisk štítků do knihy, hodnoty v mm:"),
                           valueList(letters, mm.data(), int(mm.size()))));
}

int CalibrationPage::crossArm() const {
    return pixels(1.5, dpi);
}

int CalibrationPage::lineWidth() const {
    // Adds 0.05 mm on either side of a middle pixel: at 600 dpi pixels(0.05) is 1, so lines are 3
    // pixels wide; where it rounds to 0, lines are 1 pixel.
    return 2 * std::max(0, pixels(0.05, dpi)) + 1;
}

// A4 at 600 dpi: 210 mm gives 4961 pixels and 297 mm gives 7016.
QSize a4Pixels(int dpi) {
    return QSize(pixels(kA4WidthMm, dpi), pixels(kA4HeightMm, dpi));
}

void drawCalibrationPage(QPainter& p, const CalibrationPage& page, int lineWidth) {
    // The save and the matching restore leave the caller's pen and font unchanged afterwards.
    p.save();
    p.setPen(Qt::black);
    // lineWidth | 1 makes the caller's width odd (4 becomes 5, 0 becomes 1), so the wider of the
    // two odd widths still has a middle pixel.
    const int w = std::max(page.lineWidth(), lineWidth | 1);
    rulers(p, page, w);

    for (const QRect& label : page.labels) {
        // The outline's lines lie on the label's first and last pixels.
        bar(p, label.left(), label.top(), label.width(), true, w);
        bar(p, label.left(), label.bottom(), label.width(), true, w);
        bar(p, label.left(), label.top(), label.height(), false, w);
        bar(p, label.right(), label.top(), label.height(), false, w);
    }

    const int arm = page.crossArm();
    p.setFont(font(6, page.dpi, true));
    for (qsizetype n = 0; n < page.origins.size(); ++n) {
        const QPoint o = page.origins[n];
        // Each bar spans arm pixels on either side plus the origin pixel itself: at 600 dpi that
        // is 35 + 1 + 35 = 71.
        bar(p, o.x() - arm, o.y(), 2 * arm + 1, true, w);
        bar(p, o.x(), o.y() - arm, 2 * arm + 1, false, w);
        // The position's number below and right of the cross, clear of its arms.
        text(p, o.x() + arm + pixels(0.8, page.dpi), o.y() + pixels(0.4, page.dpi), QString::number(n + 1));
    }

    // The legend hangs from the first cross, so a page without origins gets none; it starts 3 mm
    // below the cross's lower arm, and each line moves down by the font's height.
    if (!page.origins.isEmpty()) {
        p.setFont(font(6, page.dpi));
        const QPoint first = page.origins.first();
        int y = first.y() + arm + pixels(3, page.dpi);
        for (const QString& line : page.legend) {
            text(p, first.x() + arm + pixels(0.8, page.dpi), y, line);
            y += p.fontMetrics().height();
        }
    }
    p.restore();
}
