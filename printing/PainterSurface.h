#pragma once

#include "printing/DrawingSurface.h"

#include <QGlyphRun>
#include <QHash>
#include <QList>

class QPainter;

// Draws on a QPainter that is already open on the printer, a PDF writer or an
// image. Font sizes are true points: the painter's device resolution turns
// them into pixels, so the text keeps its size whatever [Printer] dpi says.
// A painter on the screen (the print preview) works in printer pixels under a
// scale instead; it gives the printer's dpi, and a point becomes dpi / 72 of
// those pixels.
class PainterSurface : public DrawingSurface {
public:
    explicit PainterSurface(QPainter& painter, int printerDpi = 0);

    void setFont(const QString& face, int pointSize, bool bold, bool strikeOut) override;
    void drawText(int x, int y, const QString& text) override;
    int textWidth(const QString& text) const override;
    // Ascent plus descent of the font, whatever the text.
    int textHeight(const QString& text) const override;
    void drawImage(const QRect& target, const QImage& image) override;

    // Shapes each text once per font and draws its glyphs again wherever it
    // comes back: a sheet repeats the same clause on every label. For the
    // PDF only (the print system's on Linux), where the glyphs land exactly
    // where drawText would put them; other engines and struck-out text are
    // drawn as text.
    void shapeEachTextOnce();
    bool shapesEachTextOnce() const { return m_shapeOnce; }

private:
    struct Shaped {
        QList<QGlyphRun> runs;
        qreal baseline = 0; // of the runs' positions
    };

    QPainter& m_painter;
    int m_printerDpi;
    bool m_shapeOnce = false;
    bool m_strikeOut = false;
    QString m_fontKey;
    QHash<QString, Shaped> m_shaped;
};
