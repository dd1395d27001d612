/*
 * Paints either a calibration page fitted into the widget or a text saying why there is none.
 * setPage and setProblem each clear the other's state and ask for a repaint. paintEvent scales the
 * printable area to fit with an 8-pixel margin, draws a shadow and a white sheet, then hands the
 * scaled, clipped painter to drawCalibrationPage.
 */
#include "app/settings/CalibrationPreview.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

CalibrationPreview::CalibrationPreview(QWidget* parent) : QWidget(parent) {}

void CalibrationPreview::setPage(const CalibrationPage& page) {
    m_page = page;
    m_problem.clear();
    update();
}

void CalibrationPreview::setProblem(const QString& text) {
    m_page.reset();
    m_problem = text;
    update();
}

void CalibrationPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    // An empty printable area would make a zero divisor in the scale below, so it is shown like no
    // page at all.
    if (!m_page || m_page->printable.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, m_problem);
        return;
    }
    const QSize room = size() - QSize(16, 16);
    // The smaller ratio keeps the whole sheet inside the room: a 416 × 316 widget and a 4000 ×
    // 3000 area give room 400 × 300, scale 0.1, and a corner of (8, 8).
    const double scale = std::min(double(room.width()) / m_page->printable.width(),
                                  double(room.height()) / m_page->printable.height());
    const QSizeF shown = QSizeF(m_page->printable) * scale;
    const QPointF corner((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    p.fillRect(QRectF(corner + QPointF(3, 3), shown), QColor(80, 80, 80));
    p.fillRect(QRectF(corner, shown), Qt::white);
    p.translate(corner);
    p.scale(scale, scale);
    p.setClipRect(QRect(QPoint(0, 0), m_page->printable));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Lines a few printer pixels wide would vanish at this size: one screen pixel at least.
    drawCalibrationPage(p, *m_page, int(std::ceil(1.0 / scale)));
}
