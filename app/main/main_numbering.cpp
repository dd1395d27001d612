// Order numbers: the designation routine and the book choosers.
#include "app/main/main.h"
#include "app/widgets/Messages.h"
#include "clauses/Designation.h"
#include "clauses/Numbering.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QSpinBox>

// Reads numbers and years from the copy-verification and legalization boxes. setOrderNumbers
// writes back only the two numbers, never the years.
OrderNumbers TForm1::orderNumbers() const {
    ensureClauseBox(ClauseKind::CopyVerification);
    ensureClauseBox(ClauseKind::Legalization);
    OrderNumbers n;
    n.copyVerification = SpinEdit2->value();
    n.legalization = SpinEdit4->value();
    n.copyVerificationYear = SpinEdit5->value();
    n.legalizationYear = SpinEdit6->value();
    return n;
}

void TForm1::setOrderNumbers(const OrderNumbers& numbers) {
    ensureClauseBox(ClauseKind::CopyVerification);
    ensureClauseBox(ClauseKind::Legalization);
    SpinEdit2->setValue(numbers.copyVerification);
    SpinEdit4->setValue(numbers.legalization);
}

// An unknown activity or an unnumbered kind gives kDesignationError.
QString TForm1::oznaceni(const QString& cinnost) {
    const std::optional<ClauseKind> kind = clauseKindOf(cinnost);
    if (!kind || !isNumbered(*kind))
        return kDesignationError;
    // The designation of the number the field shows. Only a print batch
    // issues numbers: it asks the journal first and writes the counter.
    const OrderNumbers numbers = orderNumbers();
    // Number and year both come from the fields, so the designation follows whatever the clerk has
    // entered there.
    return DesignationRule::read(settings(), *kind).designation(numbers.number(*kind), numbers.year(*kind));
}

// With no book chosen the field keeps its value; otherwise it shows the chosen book's counter from
// the settings.
void TForm1::loadOrderNumber(QComboBox* chooser, QSpinBox* field) {
    const int index = chooser->currentIndex();
    if (index < 0)
        return;
    field->setValue(counterOfChoice(index).integer(settings()));
}

// The chosen book is stored first, then its counter is loaded, both inside guarded.
void TForm1::ComboBox16Change() {
    ensureClauseBox(ClauseKind::CopyVerification);
    guarded(this, [this] {
        Key::chosenBook(ClauseKind::CopyVerification).write(settings(), ComboBox16->currentIndex());
        loadOrderNumber(ComboBox16, SpinEdit2);
    });
}

// The same steps for the legalization book and SpinEdit4.
void TForm1::ComboBox15Change() {
    ensureClauseBox(ClauseKind::Legalization);
    guarded(this, [this] {
        Key::chosenBook(ClauseKind::Legalization).write(settings(), ComboBox15->currentIndex());
        loadOrderNumber(ComboBox15, SpinEdit4);
    });
}
