/*
 * Records a layout's text runs and images instead of drawing them, measuring each run on a
 * separate metrics surface through a per-font cache, and replays them onto a real surface. The
 * recorder stamps everything with label 0 until closeLabel gives it a position. replay walks the
 * runs in order, fits each image in by its runsBefore count, sets a font only when it changes and
 * reports each label as drawing moves past it. PrinterMetrics supplies the metrics surface from an
 * in-memory PDF painter.
 */
#include "printing/SheetRecorder.h"

#include "base/AppError.h"

#include <QPageSize>
#include <QPdfWriter>

void SheetRecorder::setFont(const QString& face, int pointSize, bool bold, bool strikeOut) {
    // An unchanged font keeps its key and cache; the key is empty on a new recorder, which forces
    // the first call through.
    if (face == m_face && pointSize == m_size && bold == m_bold && strikeOut == m_strikeOut &&
        !m_fontKey.isEmpty())
        return;
    m_face = face;
    m_size = pointSize;
    m_bold = bold;
    m_strikeOut = strikeOut;
    m_fontKey = face + QChar(0x1f) + QString::number(pointSize) + QChar(bold ? u'b' : u'-') +
                QChar(strikeOut ? u's' : u'-') + QChar(0x1f);
}

int SheetRecorder::measured(bool width, const QString& text) const {
    // The 'w' or 'h' keeps the width and the height of the same text in the same font apart.
    const QString key = m_fontKey + (width ? u'w' : u'h') + text;
    const auto found = m_measures.constFind(key);
    if (found != m_measures.cend())
        return *found;
    // Set anew on every miss: the metrics may be shared with another recorder.
    m_metrics.setFont(m_face, m_size, m_bold, m_strikeOut);
    const int value = width ? m_metrics.textWidth(text) : m_metrics.textHeight(text);
    m_measures.insert(key, value);
    return value;
}

void SheetRecorder::drawText(int x, int y, const QString& text) {
    if (text.isEmpty())
        return;
    runs << DrawnRun{
        0, text, m_face, m_size, m_bold, m_strikeOut, QRect(x, y, textWidth(text), textHeight(text))};
}

int SheetRecorder::textWidth(const QString& text) const {
    return measured(true, text);
}

int SheetRecorder::textHeight(const QString& text) const {
    return measured(false, text);
}

void SheetRecorder::drawImage(const QRect& target, const QImage& image) {
    if (!image.isNull() && !target.isEmpty())
        images << DrawnImage{0, target, image, int(runs.size())};
}

void SheetRecorder::closeLabel(int position) {
    // Every item still at 0 belongs to the label just finished.
    for (DrawnRun& run : runs)
        if (run.label == 0)
            run.label = position;
    for (DrawnImage& image : images)
        if (image.label == 0)
            image.label = position;
}

void replay(const QList<DrawnRun>& runs, const QList<DrawnImage>& images, DrawingSurface& surface,
            const std::function<void(int label)>& labelDone) {
    qsizetype nextImage = 0;
    const DrawnRun* font = nullptr;
    int label = 0;
    bool drawn = false;
    // Runs before each item is drawn: when the label changes, the previous label is reported done.
    auto reach = [&](int next) {
        if (drawn && next != label && labelDone)
            labelDone(label);
        label = next;
        drawn = true;
    };
    auto imagesBefore = [&](qsizetype run) {
        // An image recorded after two runs has runsBefore 2 and is drawn just before run index 2.
        for (; nextImage < images.size() && images[nextImage].runsBefore <= run; ++nextImage) {
            reach(images[nextImage].label);
            surface.drawImage(images[nextImage].target, images[nextImage].image);
        }
    };
    for (qsizetype i = 0; i < runs.size(); ++i) {
        imagesBefore(i);
        const DrawnRun& run = runs[i];
        reach(run.label);
        // Comparing with the previous run skips resetting the surface's font for runs in the same
        // font.
        if (!font || run.face != font->face || run.pointSize != font->pointSize || run.bold != font->bold ||
            run.strikeOut != font->strikeOut)
            surface.setFont(run.face, run.pointSize, run.bold, run.strikeOut);
        font = &run;
        surface.drawText(run.cell.x(), run.cell.y(), run.text);
    }
    // Images recorded after the last run, and the final label, are handled after the loop.
    imagesBefore(runs.size());
    if (drawn && labelDone)
        labelDone(label);
}

PrinterMetrics::PrinterMetrics(int dpi) {
    // The buffer is opened for writing before the writer is made, so the PDF output has somewhere
    // to go in memory.
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setPageSize(QPageSize(QPageSize::A4));
    m_writer->setResolution(dpi);
    if (!m_painter.begin(m_writer.get()))
        throw AppError(QStringLiteral("Písmo tiskárny se nepodařilo změřit."));
    // No printer dpi is given, so fonts are sized in true points through the writer's resolution.
    m_surface = std::make_unique<PainterSurface>(m_painter);
}

PrinterMetrics::~PrinterMetrics() {
    // Ending the painter here closes it while the writer and buffer still exist.
    if (m_painter.isActive())
        m_painter.end();
}
