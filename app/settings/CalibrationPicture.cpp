/*
 * Draws a schematic, not-to-scale picture of a label sheet with lettered measuring arrows for
 * calibration. It has two layouts: two columns of clause labels, or one column of book labels.
 * drawCalibrationPicture clips to the square picture, fills it white, draws the chosen sheet and
 * restores the painter. The CalibrationPicture widget paints through that same function. Both
 * layouts draw the sheet edges, label outlines, dashed text-start guides and grey sample text,
 * then hand their coordinates to sharedMeasures for A–D, Z and Y. The clause sheet adds X and W
 * itself.
 */
#include "app/settings/CalibrationPicture.h"

#include "app/widgets/Fonts.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <QtMath>
#include <cmath>

// Not to scale: the proportions are chosen so that every measure has room for
// its arrow and letter. Lines sit on half pixels so that 1-pixel strokes stay
// sharp with antialiasing on.
namespace {

const QColor kArrow(64, 164, 232);
const QColor kLetter(24, 112, 196);
const QColor kSample(150, 150, 150);
const QColor kGuide(120, 120, 120);

constexpr qreal kSheetTop = 36;
constexpr qreal kSheetLeft = 36;
// Lines drawn out to this point cross the picture's edge and are cut by the clip, so the sheet and
// its second column read as going on.
constexpr qreal kBeyond = CalibrationPicture::kSize + 20; // past the picture's edge
// Shared by the dashed text guides and the B arrow, so the arrow measures exactly the drawn
// offset.
constexpr qreal kTextDown = 22;                           // B: label top to the text start
// Shared by the dashed text guides and the Y arrow, in the same way.
constexpr qreal kTextRight = 20;                          // Y: label left to the text start

QFont arial(qreal pixels, bool bold = false) {
    QFont f = fontOf(Typeface::Arial);
    f.setPixelSize(qRound(pixels));
    f.setBold(bold);
    return f;
}

void line(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2) {
    // The half-pixel shift centres a 1-pixel stroke on a pixel row or column, so antialiasing does
    // not smear it over two.
    p.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

void arrowHead(QPainter& p, QPointF tip, QPointF direction) {
    constexpr qreal kLength = 8;
    constexpr qreal kHalfWidth = 3.5;
    const QPointF back = tip - direction * kLength;
    // The direction turned by 90° and scaled to the half width. For direction (1, 0) this gives
    // (0, 3.5), a head 8 long and 7 wide.
    const QPointF across(-direction.y() * kHalfWidth, direction.x() * kHalfWidth);
    p.drawPolygon(QPolygonF({tip, back + across, back - across}));
}

// A measure: a double-headed arrow between two edges, in light blue.
void measure(QPainter& p, QPointF from, QPointF to) {
    const QPointF a = from + QPointF(0.5, 0.5);
    const QPointF b = to + QPointF(0.5, 0.5);
    const QPointF d = b - a;
    const qreal length = std::hypot(d.x(), d.y());
    // from and to must differ, since the direction is divided by the length.
    const QPointF unit = d / length;
    p.save();
    p.setPen(QPen(kArrow, 1.5));
    p.setBrush(kArrow);
    // The shaft stops 4 pixels short of each tip, inside the 8-pixel heads, so its 1.5-pixel end
    // does not stick out past the points.
    p.drawLine(a + unit * 4, b - unit * 4);
    p.setPen(Qt::NoPen);
    arrowHead(p, a, -unit);
    arrowHead(p, b, unit);
    p.restore();
}

// The letter of a measure, centred on `centre`.
void letter(QPainter& p, const QString& text, QPointF centre) {
    p.save();
    p.setFont(arial(16, true));
    p.setPen(kLetter);
    // A 24×22 box centred on the point, wide enough for one bold 16-pixel letter.
    const QRectF box(centre.x() - 12, centre.y() - 11, 24, 22);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

// Thin dotted lines carrying an edge out to the arrow that measures it.
void extension(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2) {
    p.save();
    p.setPen(QPen(kGuide, 1, Qt::DotLine));
    line(p, x1, y1, x2, y2);
    p.restore();
}

void dashed(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2) {
    p.save();
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    line(p, x1, y1, x2, y2);
    p.restore();
}

void sheetEdges(QPainter& p) {
    p.save();
    p.setPen(QPen(Qt::black, 1));
    line(p, kSheetLeft, kSheetTop, kBeyond, kSheetTop);
    line(p, kSheetLeft, kSheetTop, kSheetLeft, kBeyond);
    p.restore();
}

void labelOutline(QPainter& p, const QRectF& r) {
    p.save();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.translated(0.5, 0.5));
    p.restore();
}

// A grey sample of printed text from (x, y) down, clipped to the label.
void sampleText(QPainter& p, const QRectF& label, qreal x, qreal y, qreal pixels, qreal lineHeight,
                const QStringList& lines, int boldLine) {
    p.save();
    // Inset by one pixel so the sample text never paints over the label's outline.
    p.setClipRect(label.adjusted(1, 1, -1, -1));
    p.setPen(kSample);
    for (int i = 0; i < lines.size(); ++i) {
        p.setFont(arial(pixels, i == boldLine));
        // Each line box runs to the label's right edge, so longer lines are cut there by the clip
        // rather than wrapped.
        p.drawText(QRectF(x, y + i * lineHeight, label.right() - x, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                   lines.at(i));
    }
    p.restore();
}

void caption(QPainter& p, const QRectF& area, const QString& text) {
    p.save();
    p.setFont(arial(12));
    p.setPen(Qt::black);
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

// Where a picture puts the measures both sheets share: the first column's
// left edge, its first two rows, and the line each arrow runs on.
struct SharedMeasures {
    qreal left;
    qreal firstTop;
    qreal secondTop;
    qreal height;
    qreal topX;       // A: sheet top to the first row
    qreal textDownX;  // B: label top to the text start
    qreal rowsX;      // C and D, left of the labels on lines carried out from the edges
    qreal edgeY;      // Z: sheet edge to the label
    qreal textRightY; // Y: label edge to the text start
};

void sharedMeasures(QPainter& p, const SharedMeasures& m) {
    measure(p, {m.topX, kSheetTop}, {m.topX, m.firstTop});
    letter(p, QStringLiteral("A"), {m.topX + 14, (kSheetTop + m.firstTop) / 2});
    measure(p, {m.textDownX, m.firstTop}, {m.textDownX, m.firstTop + kTextDown});
    letter(p, QStringLiteral("B"), {m.textDownX - 13, m.firstTop + kTextDown / 2});

    const qreal firstBottom = m.firstTop + m.height;
    // Dotted lines carry the first label's top and bottom and the second row's top out to the C/D
    // arrow line, left of the labels.
    for (qreal y : {m.firstTop, firstBottom, m.secondTop})
        extension(p, m.rowsX - 6, y, m.left, y);
    measure(p, {m.rowsX, m.firstTop}, {m.rowsX, firstBottom});
    letter(p, QStringLiteral("C"), {m.rowsX - 16, m.firstTop + m.height / 2});
    measure(p, {m.rowsX, firstBottom}, {m.rowsX, m.secondTop});
    letter(p, QStringLiteral("D"), {m.rowsX - 16, (firstBottom + m.secondTop) / 2});

    measure(p, {kSheetLeft, m.edgeY}, {m.left, m.edgeY});
    letter(p, QStringLiteral("Z"), {(kSheetLeft + m.left) / 2, m.edgeY - 14});
    measure(p, {m.left, m.textRightY}, {m.left + kTextRight, m.textRightY});
    letter(p, QStringLiteral("Y"), {m.left + kTextRight + 12, m.textRightY + 1});
}

void drawClauseSheet(QPainter& p) {
    // The second column starts at secondLeft and runs to kBeyond, so only its left part shows.
    constexpr qreal left = 106, right = 316, secondLeft = 376;
    constexpr qreal rowTops[] = {96, 252, 408};
    constexpr qreal height = 130;

    sheetEdges(p);
    for (qreal top : rowTops) {
        labelOutline(p, QRectF(left, top, right - left, height));
        labelOutline(p, QRectF(secondLeft, top, kBeyond - secondLeft, height));
        dashed(p, left - 8, top + kTextDown, kBeyond, top + kTextDown);
    }
    dashed(p, left + kTextRight, rowTops[0] - 8, left + kTextRight, kBeyond);
    dashed(p, secondLeft + kTextRight, rowTops[0] - 8, secondLeft + kTextRight, kBeyond);

    const QRectF first(left, rowTops[0], right - left, height);
    sampleText(p, first, left + kTextRight + 4, rowTops[0] + kTextDown + 2, 7, 9.2,
               {QStringLiteral("OVĚŘOVACÍ DOLOŽKA PRO LEGALIZACI"),
                QStringLiteral("Podle ověřovací knihy Obecního úřadu Zididuzado Dazuz"),
                QStringLiteral("poř. č. legalizace A/15/2025"), QStringLiteral("vlastnoručně podepsal"),
                QStringLiteral("Jan Novák, 1. 1. 1970, Praha"),
                QStringLiteral("jméno/a, příjmení, datum a místo narození žadatele"),
                QStringLiteral("Hlavní 12, Zididuzado Dazuz"), QStringLiteral("adresa místa trvalého pobytu"),
                QStringLiteral("občanský průkaz č.123456789"),
                QStringLiteral("V Dudeverodu Zered dne 14.08.2019"),
                QStringLiteral("Otisk úředního razítka a podpis ověřující osoby")},
               0);
    caption(p, QRectF(left + kTextRight + 4, rowTops[1] + 48, right - left - kTextRight - 8, 36),
            QStringLiteral("Samolepící etikety formátu A4,\n78 x 48 mm"));

    // The fields in order are left, firstTop, secondTop, height, topX, textDownX, rowsX, edgeY and
    // textRightY. rowsX 78 lies between the sheet edge at 36 and the labels at 106, and the Z
    // arrow at y 330 crosses the second row.
    sharedMeasures(p, {left, rowTops[0], rowTops[1], height, 270, 300, 78, 330, 286});

    // X: the label's width; W: the gap between the columns.
    measure(p, {left, 366}, {right, 366});
    letter(p, QStringLiteral("X"), {(left + right) / 2, 353});
    measure(p, {right, 168}, {secondLeft, 168});
    letter(p, QStringLiteral("W"), {(right + secondLeft) / 2, 154});
}

void drawBookSheet(QPainter& p) {
    constexpr qreal left = 130, right = 460;
    constexpr qreal rowTops[] = {96, 260, 424};
    constexpr qreal height = 140;

    sheetEdges(p);
    for (qreal top : rowTops) {
        labelOutline(p, QRectF(left, top, right - left, height));
        dashed(p, left - 8, top + kTextDown, right + 8, top + kTextDown);
    }
    dashed(p, left + kTextRight, rowTops[0] - 8, left + kTextRight, kBeyond);

    const QRectF first(left, rowTops[0], right - left, height);
    sampleText(p, first, left + kTextRight + 4, rowTops[0] + kTextDown + 2, 8, 11,
               {QStringLiteral("1. A/15/2025, A/16/2025"), QStringLiteral("2. 14.08.2019"),
                QStringLiteral("3. Jan Novák, 1. 1. 1970, Praha"),
                QStringLiteral("4. Hlavní 12, Zididuzado Dazuz"),
                QStringLiteral("5. občanský průkaz 123456789"), QStringLiteral("6. ---"),
                QStringLiteral("7. vlastnoručně podepsal"), QStringLiteral("8. ---"),
                QStringLiteral("9. Zoz Azira"), QStringLiteral("10. kupní smlouva")},
               1);
    caption(p, QRectF(left + kTextRight + 4, rowTops[1] + 56, right - left - kTextRight - 8, 40),
            QStringLiteral("Samolepící etikety formátu A4, 44 x 133 mm"));

    // rowsX 100 puts C and D between the sheet edge at 36 and the label column at 130.
    sharedMeasures(p, {left, rowTops[0], rowTops[1], height, 400, 440, 100, 350, 300});
}

} // namespace

void drawCalibrationPicture(QPainter& painter, CalibrationSheet sheet) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // IntersectClip keeps any clip the caller already set and narrows it to the square. The
    // save/restore pair hands the painter back unchanged.
    painter.setClipRect(QRectF(0, 0, CalibrationPicture::kSize, CalibrationPicture::kSize),
                        Qt::IntersectClip);
    painter.fillRect(QRectF(0, 0, CalibrationPicture::kSize, CalibrationPicture::kSize), Qt::white);
    // Any value other than Clauses draws the book sheet.
    if (sheet == CalibrationSheet::Clauses)
        drawClauseSheet(painter);
    else
        drawBookSheet(painter);
    painter.restore();
}

CalibrationPicture::CalibrationPicture(CalibrationSheet sheet, QWidget* parent)
    : QWidget(parent), m_sheet(sheet) {}

void CalibrationPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawCalibrationPicture(p, m_sheet);
}
