/*
 * Turns the order-number fields into issued numbers. DesignationRule::read takes the form and the
 * kind's book choice from settings, and issueNumber formats the current number with it. It then
 * advances the field within OrderNumbers' limits and, when both kinds use the same book, pulls the
 * other kind's field along. Nothing is written to settings.
 */
#include "clauses/Numbering.h"

#include "clauses/Designation.h"
#include "settings/SettingsStore.h"

#include <algorithm>

namespace {

ClauseKind otherKind(ClauseKind kind) {
    // CopyVerification maps to Legalization, and every other kind maps to CopyVerification.
    return kind == ClauseKind::CopyVerification ? ClauseKind::Legalization : ClauseKind::CopyVerification;
}

QString chosenBook(const SettingsStore& settings, ClauseKind kind) {
    return normalisedBookChoice(Key::chosenBook(kind).text(settings));
}

} // namespace

int OrderNumbers::number(ClauseKind kind) const {
    // Any kind other than Legalization reads the copy-verification field.
    return kind == ClauseKind::Legalization ? legalization : copyVerification;
}

int OrderNumbers::year(ClauseKind kind) const {
    return kind == ClauseKind::Legalization ? legalizationYear : copyVerificationYear;
}

void OrderNumbers::setNumber(ClauseKind kind, int value) {
    // Clamped: 0 becomes 1, and 100001 for copy verification becomes 100000.
    if (kind == ClauseKind::Legalization)
        legalization = std::clamp(value, kMinNumber, kMaxLegalization);
    else
        copyVerification = std::clamp(value, kMinNumber, kMaxCopyVerification);
}

DesignationRule DesignationRule::read(const SettingsStore& settings, ClauseKind kind) {
    DesignationRule rule;
    rule.form = Key::designationForm().text(settings);
    rule.book = chosenBook(settings, kind);
    // With no book ("0"), bookText stays empty.
    if (rule.book != u"0")
        rule.bookText = Key::bookText(rule.book).text(settings);
    return rule;
}

QString DesignationRule::designation(int number, int year) const {
    return formatDesignation(form, book, bookText, number, year);
}

IssuedNumber issueNumber(const SettingsStore& settings, ClauseKind kind, OrderNumbers& numbers) {
    const DesignationRule rule = DesignationRule::read(settings, kind);
    const QString otherBook = chosenBook(settings, otherKind(kind));
    // The designation uses the number before it is advanced. The counter is the shared one without
    // a book, otherwise the book's issued counter.
    IssuedNumber issued{kind,
                        numbers.number(kind),
                        numbers.year(kind),
                        rule.designation(numbers.number(kind), numbers.year(kind)),
                        rule.book,
                        rule.bookText,
                        rule.book == u"0" ? Key::sharedCounter() : Key::issuedBookCounter(rule.book),
                        0};
    numbers.setNumber(kind, numbers.number(kind) + 1);
    // One sequence for both kinds when they keep the same book (or none).
    if (otherBook == rule.book)
        numbers.setNumber(otherKind(kind), numbers.number(kind));
    issued.nextNumber = numbers.number(kind);
    return issued;
}

Setting counterOfChoice(int entry) {
    // Entry 0 gives the shared counter; any other value is passed to bookCounter as it is.
    return entry == 0 ? Key::sharedCounter() : Key::bookCounter(entry);
}
