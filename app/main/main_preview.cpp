// "Náhled tisku" and the question before text runs over a label.
#include "app/main/main.h"
#include "app/preview/PreviewWindow.h"
#include "app/widgets/Messages.h"
#include "clauses/SheetPreview.h"
#include "printing/SheetRecorder.h"

void TForm1::Nahledtisku1Click() {
    guarded(this, [this] { showPrintPreview(); });
}

// Draws what "TISK" would print now, with the designations it would issue.
// Nothing is checked, issued, saved or written and the marks stay: the
// clerk sees a refused field as it would print.
void TForm1::showPrintPreview() {
    const std::optional<ClauseKind> kind = shownKindOrExplain();
    if (!kind)
        return;
    ClauseBatch batch(settings(), *kind, markedPositions(), orderNumbers());
    SheetPreview sheet = [&] {
        // The printer's metrics exist only while the sheet is drawn.
        PrinterMetrics metrics(batch.dpi());
        return previewClauses(settings(), batch, gather(*kind), metrics.surface());
    }();
    TForm7 preview(this, std::move(sheet));
    if (preview.exec() == QDialog::Accepted)
        printClauses();
}

std::optional<DrawnSheet> TForm1::acceptedSheet(ClauseBatch& batch, const ClauseParticulars& particulars) {
    const SheetPreview sheet = [&] {
        PrinterMetrics metrics(batch.dpi());
        return previewClauses(settings(), batch, particulars, metrics.surface());
    }();
    const QString question = overflowQuestion(sheet.overflows);
    if (!question.isEmpty() && !confirmOkCancel(this, question))
        return std::nullopt;
    return sheet.drawnSheet();
}
