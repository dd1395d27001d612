/*
 * Puts the drawing surface's font, text and image calls onto a QPainter. setFont builds the font
 * and, when shaping once is on, a key for it. drawText then either draws plainly or reuses glyph
 * runs cached by font key and text. shapeEachTextOnce must therefore come before setFont, or the
 * key stays empty and text is drawn plainly.
 */
#include "printing/PainterSurface.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

PainterSurface::PainterSurface(QPainter& painter, int printerDpi)
    : m_painter(painter), m_printerDpi(printerDpi) {}

void PainterSurface::setFont(const QString& face, int pointSize, bool bold, bool strikeOut) {
    QFont font(face);
    // With a printer dpi, points become pixels directly: 10 pt at 600 dpi is 83 pixels.
    if (m_printerDpi > 0)
        font.setPixelSize(qMax(1, qRound(pointSize * m_printerDpi / 72.0)));
    else
        font.setPointSize(qMax(1, pointSize));
    font.setBold(bold);
    font.setStrikeOut(strikeOut);
    // The printer drivers the labels were calibrated on place glyphs without
    // kerning; keeping it off keeps run widths close to theirs.
    font.setKerning(false);
    m_painter.setFont(font);
    m_strikeOut = strikeOut;
    if (m_shapeOnce)
        m_fontKey = face + QChar(0x1f) + QString::number(pointSize) + QChar(bold ? u'b' : u'-') + QChar(0x1f);
}

void PainterSurface::shapeEachTextOnce() {
    // Calling this with any engine other than PDF switches shaping off, even if it was on.
    m_shapeOnce = m_painter.paintEngine() && m_painter.paintEngine()->type() == QPaintEngine::Pdf;
}

void PainterSurface::drawText(int x, int y, const QString& text) {
    const int baseline = y + m_painter.fontMetrics().ascent();
    if (!m_shapeOnce || m_strikeOut || m_fontKey.isEmpty()) {
        m_painter.drawText(QPoint(x, baseline), text);
        return;
    }
    auto found = m_shaped.find(m_fontKey + text);
    if (found == m_shaped.end()) {
        // Lays out one unwrapped line in the current font on the painter's device, and keeps its
        // glyph runs under the key for the rest of the surface's life.
        QTextLayout layout(text, m_painter.font(), m_painter.device());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        found =
            m_shaped.insert(m_fontKey + text, Shaped{layout.glyphRuns(), line.isValid() ? line.ascent() : 0});
    }
    // The runs' glyphs sit on a baseline that lies one ascent below the layout's top, so
    // subtracting that ascent puts them on this baseline.
    const QPointF origin(x, baseline - found->baseline);
    for (const QGlyphRun& run : std::as_const(found->runs))
        m_painter.drawGlyphRun(origin, run);
}

int PainterSurface::textWidth(const QString& text) const {
    return m_painter.fontMetrics().horizontalAdvance(text);
}

int PainterSurface::textHeight(const QString&) const {
    return m_painter.fontMetrics().height();
}

void PainterSurface::drawImage(const QRect& target, const QImage& image) {
    if (image.isNull() || target.isEmpty())
        return;
    m_painter.save();
    // The save and restore around this hint keep smoothing from reaching later drawing.
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter.drawImage(target, image);
    m_painter.restore();
}
