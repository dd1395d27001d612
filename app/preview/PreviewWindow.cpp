/*
 * Shows one A4 sheet as it would print, in a dialog. SheetView paints the page at a zoom given in
 * screen pixels per millimetre. It outlines each label position, shades the marked ones, replays
 * the recorded print runs through a PainterSurface in printer pixels, and frames overflowing cells
 * in red. TForm7 puts the view in a scroll area below a row of buttons and a summary label. When
 * first shown, it scrolls once to the first overflowing label, and on each zoom change it keeps
 * the vertical scroll position in proportion.
 */
#include "app/preview/PreviewWindow.h"

#include "app/widgets/FormBuilder.h"
#include "printing/PainterSurface.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The A4 size in millimetres sets the page size at the current zoom and the zoom that fits the
// whole page.
constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;
// Zoom in multiplies by this factor and zoom out divides by it, so 5.0 becomes 6.25 and then
// 7.8125, always clamped in setZoom.
constexpr double kZoomStep = 1.25;
// The colour of a marked position on the main window's panels.
const QColor kMarkColour(58, 203, 242);

// What the clerk should know before printing: which lines run over, or that
// nothing would print at all.
QString overflowSummary(const SheetPreview& preview) {
    // The empty-marking case is checked first, so with no label marked the clerk gets the
    // nothing-to-print message even when overflows are listed.
    if (preview.marked.isEmpty())
        return QStringLiteral("Není označen žádný štítek, tisk by nic nevytiskl. Označte štítky, na které "
                              "chcete tisknout.");
    if (preview.overflows.isEmpty())
        return QStringLiteral("Text se na označené štítky vejde.");
    return QStringLiteral("Text přesahuje okraj štítku (orámováno červeně):\n") +
           overflowLines(preview.overflows).join(u'\n') +
           QStringLiteral(
               "\nText se nezalamuje ani nezkracuje: zkraťte údaje nebo zmenšete písmo v Nastavení.");
}

} // namespace

// Applying the default zoom here fixes the widget size before the scroll area first lays it out.
SheetView::SheetView(SheetPreview preview, QWidget* parent) : QWidget(parent), m_preview(std::move(preview)) {
    setObjectName(QStringLiteral("SheetView"));
    setZoom(m_zoom);
}

QSize SheetView::pageSize() const {
    // At the default 5 px/mm the page is 1050 × 1485 screen pixels.
    return QSize(qRound(kA4WidthMm * m_zoom), qRound(kA4HeightMm * m_zoom));
}

QRect SheetView::onScreen(const QRect& printerPixels) const {
    // A printer pixel is 25.4/dpi mm, and the zoom turns millimetres into screen pixels. At 300
    // dpi and zoom 5 the scale is about 0.423, so x = 600 lands at 12 + 254 = 266. The 12 is the
    // page's offset in the widget, and max(1, dpi) keeps a dpi of 0 from dividing by zero.
    const double scale = m_zoom * 25.4 / std::max(1, m_preview.dpi);
    return QRectF(12 + printerPixels.x() * scale, 12 + printerPixels.y() * scale,
                  printerPixels.width() * scale, printerPixels.height() * scale)
        .toAlignedRect();
}

QSize SheetView::sizeHint() const {
    // Adds a 12-pixel margin on every side, the same offset that paintEvent and onScreen use for
    // the page corner.
    return pageSize() + QSize(24, 24);
}

void SheetView::setZoom(double pixelsPerMm) {
    // The fixed size makes the scroll area's ranges follow the page directly, so each zoom change
    // resizes the scrollable area.
    m_zoom = std::clamp(pixelsPerMm, kMinZoom, kMaxZoom);
    setFixedSize(sizeHint());
    update();
}

void SheetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The grey background comes first, then a darker shadow 3 pixels down-right, then the white
    // page on top.
    p.fillRect(rect(), QColor(128, 128, 128));
    const QRect page(QPoint(12, 12), pageSize());
    p.fillRect(page.translated(3, 3), QColor(80, 80, 80));
    p.fillRect(page, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // From here on the painter works in printer pixels, as the layouts do.
    const double scale = m_zoom * 25.4 / std::max(1, m_preview.dpi);
    // Translating before scaling puts the origin at the page corner in printer pixels. The clip is
    // the page size divided by the scale, expressed in those units.
    p.translate(page.topLeft());
    p.scale(scale, scale);
    p.setClipRect(QRectF(0, 0, page.width() / scale, page.height() / scale));
    // Pen widths and the number font are multiplied by this, so they keep the same screen size at
    // every zoom and dpi.
    const double onePixel = 1.0 / scale; // one screen pixel

    for (qsizetype n = 0; n < m_preview.labels.size(); ++n) {
        // Positions are 1-based, so labels[0] is position 1, the number that marked and
        // overflowsAt are asked about.
        const int position = int(n) + 1;
        const QRect& label = m_preview.labels[n];
        const bool marked = m_preview.marked.contains(position);
        if (marked) {
            QColor fill = kMarkColour;
            fill.setAlpha(40);
            p.fillRect(label, fill);
        }
        const bool over = m_preview.overflowsAt(position);
        // Overflow wins over marking: a red solid 3-pixel frame. Marked labels get a darker mark
        // colour, solid, 1 pixel. All others get a grey dashed line.
        p.setPen(QPen(over ? QColor(220, 0, 0) : (marked ? kMarkColour.darker(130) : QColor(170, 170, 170)),
                      (over ? 3 : 1) * onePixel, marked || over ? Qt::SolidLine : Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(label));
        // The position number in the label's corner, small and grey.
        QFont number(QStringLiteral("Arial"));
        // Nine screen pixels expressed in printer pixels. max(1, …) stops rounding to 0 when the
        // scale is large, e.g. at zoom 24 and 100 dpi it is 1.
        number.setPixelSize(std::max(1, qRound(9 * onePixel)));
        p.setFont(number);
        p.setPen(QColor(150, 150, 150));
        p.drawText(QRectF(label).adjusted(0, 0, -3 * onePixel, -2 * onePixel),
                   Qt::AlignRight | Qt::AlignBottom, QString::number(position));
    }

    // The same drawing code as the print, in printer pixels at the configured resolution.
    PainterSurface surface(p, std::max(1, m_preview.dpi));
    // Resets the pen from the grey used for the position numbers before the runs are replayed.
    p.setPen(Qt::black);
    replay(m_preview.runs, m_preview.images, surface);

    // The overflow frames are drawn after the replay, so they lie on top of the text they warn
    // about.
    p.setPen(QPen(QColor(220, 0, 0), 2 * onePixel));
    for (const LabelOverflow& o : m_preview.overflows)
        p.drawRect(QRectF(o.cell));
}

TForm7::TForm7(QWidget* parent, SheetPreview preview)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("Náhled tisku"));
    // Text over an edge, or nothing to print: either is worth a second look.
    const bool over = !preview.overflows.isEmpty() || preview.marked.isEmpty();
    const QString summary = overflowSummary(preview);

    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* name, const QString& caption, const QString& hint, void (TForm7::*slot)()) {
        QPushButton* b = Form::button(this, QString::fromLatin1(name), caption, hint);
        // Without auto-default, a button that gets the focus does not become the dialog's default,
        // so Enter does not click it.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        Form::showKeysInHint(b);
        buttons->addWidget(b);
        return b;
    };
    add("Button1", QStringLiteral("&Tisk"), QStringLiteral("Vytiskne doložky tak, jak je vidíte"),
        &TForm7::Button1Click);
    add("Button3", QStringLiteral("Zv&ětšit"), QStringLiteral("Zvětší náhled"), &TForm7::Button3Click)
        ->setShortcut(QKeySequence::ZoomIn);
    add("Button4", QStringLiteral("Z&menšit"), QStringLiteral("Zmenší náhled"), &TForm7::Button4Click)
        ->setShortcut(QKeySequence::ZoomOut);
    add("Button5", QStringLiteral("&Celá stránka"), QStringLiteral("Zobrazí celou stránku v okně"),
        &TForm7::Button5Click);
    // The stretch pushes Zavřít to the right end of the row, away from the other buttons.
    buttons->addStretch();
    add("Button2", QStringLiteral("&Zavřít"), QStringLiteral("Zavře náhled, nic se nevytiskne"),
        &TForm7::Button2Click);

    Label1 = new QLabel(summary, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    if (over)
        Label1->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;"));

    // The preview moves into the view only after the summary and the over flag have read it. From
    // here on it is reached through m_view->preview().
    m_view = new SheetView(std::move(preview), this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    // Top-centre alignment keeps a page narrower than the viewport centred, instead of stuck to
    // the left.
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_view);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Label1);
    layout->addWidget(m_scroll, 1);

    // The width is the view's hint plus 60 for the frame and scroll bar, e.g. 1074 + 60 = 1134 at
    // zoom 5. The result is then shrunk to fit the screen's available area.
    QSize size(m_view->sizeHint().width() + 60, 960);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size);
}

void TForm7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs once per dialog, so showing it again does not move the view the clerk has scrolled.
    if (m_scrolledToFirst)
        return;
    m_scrolledToFirst = true;
    // The clerk sees the first label that runs over without looking for it.
    const SheetPreview& sheet = m_view->preview();
    if (sheet.overflows.isEmpty())
        return;
    const int position = sheet.overflows.first().position;
    // Guards the labels[position - 1] lookup in the deferred call against a position outside the
    // sheet.
    if (position < 1 || position > sheet.labels.size())
        return;
    // Once the layout has given the scroll area its size: the label's top
    // edge a little below the top of the view.
    QTimer::singleShot(0, this, [this, position] {
        const QRect label = m_view->onScreen(m_view->preview().labels[position - 1]);
        constexpr int kMargin = 24;
        m_scroll->verticalScrollBar()->setValue(label.top() - kMargin);
        m_scroll->horizontalScrollBar()->setValue(label.left() - kMargin);
    });
}

void TForm7::zoomTo(double pixelsPerMm) {
    QScrollBar* v = m_scroll->verticalScrollBar();
    // Keeps the relative place across a zoom: value 500 of maximum 1000 gives 0.5, which becomes
    // 750 when the maximum grows to 1500. A maximum of 0 gives the top.
    const double at = v->maximum() > 0 ? double(v->value()) / v->maximum() : 0.0;
    m_view->setZoom(pixelsPerMm);
    v->setValue(qRound(at * v->maximum()));
}

void TForm7::Button1Click() {
    accept();
}

void TForm7::Button2Click() {
    reject();
}

void TForm7::Button3Click() {
    zoomTo(m_view->zoom() * kZoomStep);
}

void TForm7::Button4Click() {
    zoomTo(m_view->zoom() / kZoomStep);
}

void TForm7::Button5Click() {
    // Subtracts the 24-pixel margins that sizeHint adds and takes the smaller ratio, so the whole
    // page fits. For a 1000×800 viewport, 976/210 = 4.65 and 776/297 = 2.61, so the zoom is 2.61.
    const QSize room = m_scroll->viewport()->size() - QSize(24, 24);
    zoomTo(std::min(room.width() / kA4WidthMm, room.height() / kA4HeightMm));
}
