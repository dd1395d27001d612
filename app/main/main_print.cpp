// The print command "TISK" and the printer choice.
#include "app/book/book.h"
#include "app/journal/JournalWindow.h"
#include "app/main/main.h"
#include "app/printer/PrintJob.h"
#include "app/printer/PrinterSetup.h"
#include "app/widgets/Messages.h"
#include "base/DataDir.h"
#include "book/BookWindowSource.h"
#include "journal/Journal.h"
#include "journal/JournalRecorder.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <optional>

namespace {

// No chosen item gives an empty string, even when the combo shows text.
QString selectedText(QComboBox* c) {
    return c->currentIndex() >= 0 ? c->currentText() : QString();
}

} // namespace

void TForm1::Button7Click() {
    guarded(this, [this] { choosePrinter(printer(), this); });
}

// Errors thrown while printing, such as the rethrown JournalError, are raised inside guarded.
void TForm1::Button1Click() {
    guarded(this, [this] { printClauses(); });
}

// For a legalization the field checks come first, and the saving check counts only when they pass.
// A value outside the four kinds gives no refusal.
std::optional<Refusal> TForm1::refusalOfKind(ClauseKind kind) const {
    ensureClauseBox(kind);
    switch (kind) {
    case ClauseKind::Legalization:
        if (auto r = legalizationRefusal(ComboBox14->currentText(), ComboBox7->currentIndex(), Edit3->text(),
                                         Edit4->text()))
            return r;
        return savingRefusal();
    case ClauseKind::CopyVerification:
        return copyVerificationRefusal(SpinEdit1->value(), SpinEdit3->value());
    case ClauseKind::Intention:
        return intentionRefusal(Edit2->text(), Edit5->text());
    case ClauseKind::Approval:
        return approvalRefusal(Edit6->text());
    }
    return std::nullopt;
}

// An officer list with nothing chosen gives an empty officer name through selectedText.
CopyVerificationParticulars TForm1::gatherCopyVerification() const {
    ensureClauseBox(ClauseKind::CopyVerification);
    CopyVerificationParticulars p;
    p.completeness = ComboBox1->currentIndex();
    p.form = ComboBox2->currentIndex();
    p.outputPages = SpinEdit1->value();
    p.sourceState = ComboBox3->currentIndex();
    p.sourcePages = SpinEdit3->value();
    p.securityFeature = ComboBox9->currentIndex();
    p.date = DateTimePicker1->date();
    p.officer = selectedText(ComboBox4);
    return p;
}

LegalizationParticulars TForm1::gatherLegalization() const {
    ensureClauseBox(ClauseKind::Legalization);
    LegalizationParticulars p;
    p.signingManner = ComboBox5->currentIndex();
    p.applicant = ComboBox14->currentText();
    p.addressKind = ComboBox6->currentIndex();
    p.address = Edit3->text();
    p.documentKind = ComboBox7->currentIndex();
    p.documentNumber = Edit4->text();
    p.date = DateTimePicker2->date();
    p.officer = selectedText(ComboBox8);
    return p;
}

IntentionParticulars TForm1::gatherIntention() const {
    ensureClauseBox(ClauseKind::Intention);
    IntentionParticulars p;
    p.number = Edit2->text();
    // An exactly matching list item is kept by its index, while typed text gives kTypedIntention.
    // The text itself is kept either way.
    const int item = ComboBox10->findText(ComboBox10->currentText(), Qt::MatchExactly);
    p.intentionItem = item >= 0 ? item : kTypedIntention;
    p.intentionText = ComboBox10->currentText();
    p.publishedFrom = DateTimePicker3->date();
    p.publishedTo = DateTimePicker4->date();
    p.approvingBody = selectedText(ComboBox11);
    p.resolutionDate = DateTimePicker5->date();
    p.resolutionNumber = Edit5->text();
    return p;
}

ApprovalParticulars TForm1::gatherApproval() const {
    ensureClauseBox(ClauseKind::Approval);
    ApprovalParticulars p;
    p.statement = selectedText(ComboBox12);
    p.body = selectedText(ComboBox13);
    p.resolutionNumber = Edit6->text();
    p.resolutionDate = DateTimePicker6->date();
    return p;
}

ClauseParticulars TForm1::gather(ClauseKind kind) const {
    switch (kind) {
    case ClauseKind::CopyVerification:
        return gatherCopyVerification();
    case ClauseKind::Legalization:
        return gatherLegalization();
    case ClauseKind::Intention:
        return gatherIntention();
    case ClauseKind::Approval:
        // Approval, and any value outside the four cases, ends in gatherApproval.
        break;
    }
    return gatherApproval();
}

BookWindowSource TForm1::bookWindowSource() const {
    // Both the copy-verification and the legalization particulars are gathered, whatever kind is
    // selected.
    BookWindowSource source;
    source.kind = clauseKindOf(selectedKind());
    source.firstPrintedNumber = firstPrintedNumber;
    source.markedCount = markedCount();
    source.numbers = orderNumbers();
    source.copyVerification = gatherCopyVerification();
    source.legalization = gatherLegalization();
    source.documentSeries = Edit1->text();
    return source;
}

// An empty result tells the caller to stop; the clerk has already been told why.
std::optional<ClauseKind> TForm1::shownKindOrExplain() {
    const std::optional<ClauseKind> kind = clauseKindOf(selectedKind());
    if (!kind)
        showInfo(this, QStringLiteral("Není zobrazena žádná záložka s druhem doložky. Zapněte druhy doložek "
                                      "v Nastavení a spusťte program znovu."));
    return kind;
}

void TForm1::printClauses() {
    const std::optional<ClauseKind> kind = shownKindOrExplain();
    if (!kind)
        return;
    // The clerk is asked first about the document check state that documentFieldChanged and
    // documentCheckFinished keep.
    const QString question = documentCheckQuestion(documentCheckState);
    if (!question.isEmpty() && !confirmOkCancel(this, question))
        return;
    if (const std::optional<Refusal> refusal = refusalOfKind(*kind)) {
        showInfo(this, refusal->message);
        // The refusal names a widget by object name, and the focus moves there when such a child
        // exists.
        if (auto* field = findChild<QWidget*>(refusal->field))
            field->setFocus();
        return;
    }
    // Recorded before the batch, so the number the field shows counts as the first printed even
    // when nothing is marked.
    if (isNumbered(*kind))
        firstPrintedNumber = orderNumbers().number(*kind);

    const QList<int> marked = markedPositions();
    ClauseBatch batch(settings(), *kind, marked, orderNumbers());

    if (marked.isEmpty()) {
        // Nothing printed, so the last printed position stays what it was.
        showInfo(this,
                 QStringLiteral("Není vybrán žádný štítek. Označte nejprve čísla štítků, na které chcete "
                                "doložku vytisknout."));
    } else {
        // Drawn once: the overflow check reads this drawing and the printer gets it replayed.
        const std::optional<DrawnSheet> sheet = acceptedSheet(batch, gather(*kind));
        if (!sheet)
            return;
        // Every issued number gets its row in the journal before the counter
        // moves; a journal that cannot be opened ends the command here.
        std::optional<JournalRecorder> recorder;
        // Only numbered kinds keep a journal; for the others the listener stays null.
        if (isNumbered(*kind)) {
            Journal* journal = openJournal();
            if (!journal)
                return;
            recorder.emplace(*journal);
        }
        BatchListener* listener = recorder ? &*recorder : nullptr;
        // Numbers the journal shows as already issued are settled with the clerk before anything
        // is printed.
        if (!reissueSettled(batch, batch.reissues(listener), listener))
            return;
        // Before anything is saved or issued: a silent print system ends the command here.
        QPrinter& target = printer();
        // The clause is saved only after printer() has returned. The box is unchecked so the next
        // print does not save it again.
        if (*kind == ClauseKind::Legalization && CheckBox1->isChecked()) {
            ulozDolozkuLegalizace();
            CheckBox1->setChecked(false);
        }
        // One print job serves every retry of the loop below.
        PrinterSheetJob job(target, batch.dpi());
        std::optional<BatchSummary> summary;
        // The loop repeats until the batch prints. Each ReissueNeeded is settled with the clerk,
        // and printing is tried again with the settled numbers.
        while (!summary) {
            try {
                summary = batch.print(job, *sheet, listener);
            } catch (const ReissueNeeded& again) {
                // Another copy of the program printed these numbers since the question.
                if (!reissueSettled(batch, again.numbers(), listener))
                    return;
            } catch (const JournalError& e) {
                // A journal found damaged while printing is checked anew, and
                // offered to be set aside, at the next command.
                if (e.problem() == JournalError::Problem::Damaged)
                    m_journal.reset();
                // Every JournalError, damaged or not, still reaches the caller.
                throw;
            }
        }
        // The fields take the numbers the batch ended with, and firstPrintedNumber moves to the
        // first number actually issued.
        setOrderNumbers(summary->numbers);
        if (!summary->issued.isEmpty())
            firstPrintedNumber = summary->issued.first().number;
        // An open journal window is refreshed, and a failure there is handled inside guarded for
        // that window.
        if (Form6 && Form6->isVisible())
            guarded(Form6, [this] { Form6->reload(); });
        if (summary->logoUnreadable)
            showInfo(this,
                     QStringLiteral("Logo organizace (%1) nelze načíst, doložky byly vytištěny bez loga. "
                                    "Vyberte logo znovu v Nastavení.")
                         .arg(QDir::toNativeSeparators(DataDir::logoFile())));
    }

    // These last steps also run when no label was marked.
    if (isNumbered(*kind) && Form5)
        Form5->exec();
    Button4Click();
    if (Key::prepareNext().flag(settings()))
        setNextPrinted();
}
