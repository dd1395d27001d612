/*
 * Drives one painting job on a QPrinter. The constructor refuses a native printer when the system
 * has none, then sets an A4 page and the given resolution, begins painting and makes the
 * PainterSurface. finish() ends the job and reports a rejected job. The destructor aborts any job
 * that was begun and never finished.
 */
#include "app/printer/PrintJob.h"

#include "base/AppError.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

PrintJob::PrintJob(QPrinter& printer, int dpi, const QString& title) : m_printer(printer) {
    // Only native output needs an installed printer; output to a file skips this check.
    if (printer.outputFormat() == QPrinter::NativeFormat &&
        (printer.printerName().isEmpty() || QPrinterInfo::availablePrinterNames().isEmpty()))
        throw AppError(
            QStringLiteral("V systému není nainstalována žádná tiskárna. Nainstalujte tiskárnu nebo ji "
                           "vyberte tlačítkem „Vybrat tiskárnu“; nic nebylo vytištěno."));
    printer.setDocName(title);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(false);
    printer.setResolution(dpi);
    if (!m_painter.begin(&printer))
        throw AppError(
            QStringLiteral("Tiskovou úlohu se nepodařilo zahájit na tiskárně „%1“. Zkontrolujte tiskárnu "
                           "a zkuste to znovu; nic nebylo vytištěno.")
                .arg(printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName()
                                                                      : printer.outputFileName()));
    m_surface = std::make_unique<PainterSurface>(m_painter);
    m_surface->shapeEachTextOnce();
}

PrintJob::~PrintJob() {
    // finish() sets m_finished before ending, so a job whose end failed is not aborted again here.
    if (!m_finished && m_painter.isActive()) {
        m_printer.abort();
        m_painter.end();
    }
}

void PrintJob::finish() {
    m_finished = true;
    if (!m_painter.end() || m_printer.printerState() == QPrinter::Error)
        throw AppError(
            QStringLiteral("Tiskárna „%1“ tiskovou úlohu nepřijala.").arg(m_printer.printerName()));
}
