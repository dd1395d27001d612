/*
 * Names every setting the program keeps as a Setting value that carries its section, key, default
 * and kind, and turns reads and writes on it into calls to SettingsStore's ReadString, ReadInt and
 * WriteString. The fixed settings in the Key namespace are function-local statics built on their
 * first call and returned by reference. Numbered ones (officers, bodies, books) are built anew on
 * each call from their index. Equality looks only at section and key, ignoring case as the store's
 * lookups do. firstStartValues lists, in a fixed order, the values a start writes, and those
 * values may differ from the catalogue defaults.
 */
#include "settings/SettingsCatalogue.h"

#include "LorvenaVersion.h"
#include "settings/SettingsStore.h"

namespace {

using K = ValueKind;

QString latin1(const char* s) {
    return QString::fromLatin1(s);
}

} // namespace

Setting::Setting(QString section, QString key, QString fallback, ValueKind kind)
    : m_section(std::move(section)), m_key(std::move(key)), m_fallback(std::move(fallback)), m_kind(kind) {}

QString Setting::text(const SettingsStore& store) const {
    return store.ReadString(m_section, m_key, m_fallback);
}

QString Setting::text(const SettingsStore& store, const QString& defaultValue) const {
    return store.ReadString(m_section, m_key, defaultValue);
}

// The default is handed over as text, so ReadInt parses it the same way as a stored value; a
// setting with an empty default such as dpi goes through that same parse when its key is absent.
int Setting::integer(const SettingsStore& store) const {
    return store.ReadInt(m_section, m_key, m_fallback);
}

int Setting::integer(const SettingsStore& store, const QString& defaultValue) const {
    return store.ReadInt(m_section, m_key, defaultValue);
}

bool Setting::flag(const SettingsStore& store) const {
    // Only the exact text "1" is on; with prepareNext's default "1" an absent key reads on, while
    // "0", "yes" or an empty value read off.
    return text(store) == u"1";
}

bool Setting::flag(const SettingsStore& store, const QString& defaultValue) const {
    return text(store, defaultValue) == u"1";
}

std::optional<QString> Setting::stored(const SettingsStore& store) const {
    // The store returns a default only for an absent key, so a present key
    // reads the same under two different defaults.
    const QString value = text(store, QStringLiteral("0"));
    if (value != text(store, QStringLiteral("1")))
        return std::nullopt;
    // For example, a stored "5" reads "5" under both defaults and is returned; an absent key reads
    // "0" and then "1", and gives nothing.
    return value;
}

void Setting::write(SettingsStore& store, const QString& value) const {
    store.WriteString(m_section, m_key, value);
}

void Setting::write(SettingsStore& store, int value) const {
    // Numbers are stored as their decimal text, 42 as "42", through the string overload.
    write(store, QString::number(value));
}

void Setting::writeFlag(SettingsStore& store, bool on) const {
    // Stores "1" or "0", the same texts that flag reads back.
    write(store, on ? QStringLiteral("1") : QStringLiteral("0"));
}

// Fallback and kind take no part and case is ignored, so bookCounter("3") and
// issuedBookCounter("3") compare equal though their keys are spelt differently.
bool Setting::operator==(const Setting& other) const {
    return m_section.compare(other.m_section, Qt::CaseInsensitive) == 0 &&
           m_key.compare(other.m_key, Qt::CaseInsensitive) == 0;
}

namespace Key {

// Each accessor builds its Setting once, on its first call, and hands out a reference that stays
// valid for the rest of the program; the macro is undefined after the list.
#define LORVENA_SETTING(name, section, key, fallback, kind)                                                  \
    const Setting& name() {                                                                                  \
        static const Setting s(QStringLiteral(section), QStringLiteral(key), QStringLiteral(fallback),       \
                               kind);                                                                        \
        return s;                                                                                            \
    }

LORVENA_SETTING(positionLeft, "App", "position left", "0", K::Integer)
LORVENA_SETTING(positionTop, "App", "position top", "0", K::Integer)
LORVENA_SETTING(positionBookLeft, "App", "position book left", "0", K::Integer)
LORVENA_SETTING(positionBookTop, "App", "position book top", "0", K::Integer)
LORVENA_SETTING(version, "App", "Verze", "", K::Text)
LORVENA_SETTING(lastPrinted, "App", "last printed", "12", K::Integer)
LORVENA_SETTING(prepareNext, "App", "prepare next", "1", K::Flag)
LORVENA_SETTING(lastPrintedBook, "App", "last printed kniha", "", K::Integer)

LORVENA_SETTING(copyVerificationFee, "Poplatky", "vidimace", "30", K::Integer)
LORVENA_SETTING(legalizationFee, "Poplatky", "legalizace", "30", K::Integer)

LORVENA_SETTING(dpi, "Printer", "dpi", "", K::Integer)

LORVENA_SETTING(approvalNumber, "DPJ", "SchvaleniCisloUsneseni", "", K::Text)
LORVENA_SETTING(approvalDate, "DPJ", "SchvaleniDatumUsneseni", "", K::Text)

LORVENA_SETTING(basicFace, "Font", "ZakladniFont", "Arial", K::Text)
LORVENA_SETTING(basicSize, "Font", "ZakladniVelikost", "6", K::Integer)
LORVENA_SETTING(headingFace, "Font", "NadpisFont", "Arial", K::Text)
LORVENA_SETTING(headingSize, "Font", "NadpisVelikost", "8", K::Integer)
LORVENA_SETTING(dataFace, "Font", "UdajeFont", "Arial", K::Text)
LORVENA_SETTING(dataSize, "Font", "UdajeVelikost", "6", K::Integer)

LORVENA_SETTING(place, "Organizace", "Kde", "", K::Text)
LORVENA_SETTING(officeGenitive, "Organizace", "Organizace2pad", "", K::Text)
LORVENA_SETTING(organisationName, "Organizace", "Nazev", "Název obce", K::Text)
LORVENA_SETTING(organisationIc, "Organizace", "IC", "", K::Text)
LORVENA_SETTING(organisationAddress1, "Organizace", "Adresa1", "1. řádek adresy", K::Text)
LORVENA_SETTING(organisationAddress2, "Organizace", "Adresa2", "2. řádek adresy", K::Text)
LORVENA_SETTING(organisationAddress3, "Organizace", "Adresa3", "", K::Text)

LORVENA_SETTING(designationForm, "Cislovani", "Tvar", "0", K::Integer)
LORVENA_SETTING(sharedCounter, "Cislovani", "Vidimace-legalizace", "1", K::Integer)

LORVENA_SETTING(journalYears, "Denik", "Roky", "10", K::Integer)

#undef LORVENA_SETTING

Setting officer(int n) {
    // A new value on each call, with an empty default; officer(3), for instance, is the key
    // "Overovatel3" in [Overovatele].
    return Setting(QStringLiteral("Overovatele"), QStringLiteral("Overovatel%1").arg(n), QString(), K::Text);
}

Setting bodyGenitive(int n) {
    // The genitive and instrumental keys differ only by their leading digit: bodyGenitive(2) is
    // "2Organ2" and bodyInstrumental(2) is "7Organ2".
    return Setting(QStringLiteral("DPJ"), QStringLiteral("2Organ%1").arg(n), QString(), K::Text);
}

Setting bodyInstrumental(int n) {
    return Setting(QStringLiteral("DPJ"), QStringLiteral("7Organ%1").arg(n), QString(), K::Text);
}

namespace {

// Every entry lands in [Stitky] as Millimetres, in the order given, which becomes the order of the
// returned list; key and default texts are taken as Latin-1.
QList<Setting> lengths(std::initializer_list<std::pair<const char*, const char*>> keys) {
    QList<Setting> out;
    for (const auto& [key, fallback] : keys)
        out << Setting(QStringLiteral("Stitky"), latin1(key), latin1(fallback), K::Millimetres);
    return out;
}

} // namespace

const QList<Setting>& clauseSheet() {
    // The defaults of the print read; ka and kz below differ from their first-start values.
    static const QList<Setting> keys = lengths(
        {{"a", "5"}, {"b", "2"}, {"c", "47"}, {"d", "0"}, {"z", "16"}, {"y", "2"}, {"x", "78"}, {"w", "15"}});
    return keys;
}

const QList<Setting>& bookSheet() {
    static const QList<Setting> keys =
        lengths({{"ka", "5"}, {"kb", "2"}, {"kc", "44"}, {"kd", "0"}, {"kz", "16"}, {"ky", "2"}});
    return keys;
}

const Setting& tab(ClauseKind kind) {
    // Built once and indexed by the enum's integer value, so the four keys must stay in the order
    // of ClauseKind's values; each defaults to "0", off.
    static const QList<Setting> tabs = [] {
        QList<Setting> out;
        for (const char* key : {"Vidimace", "Legalizace", "Zamer", "Schvaleni"})
            out << Setting(QStringLiteral("Zalozky"), latin1(key), QStringLiteral("0"), K::Flag);
        return out;
    }();
    return tabs[int(kind)];
}

const Setting& chosenBook(ClauseKind kind) {
    static const Setting copy(QStringLiteral("Cislovani"), QStringLiteral("VybranaKniha-Vidimace"), QString(),
                              K::Integer);
    static const Setting legal(QStringLiteral("Cislovani"), QStringLiteral("VybranaKniha-Legalizace"),
                               QString(), K::Integer);
    // Any kind other than Legalization reads the copy-verification key.
    return kind == ClauseKind::Legalization ? legal : copy;
}

Setting bookText(const QString& n) {
    // The index text is appended as given, so bookText("4") is "Kniha4"; the int overloads below
    // only turn the number into that text.
    return Setting(QStringLiteral("Knihy"), QStringLiteral("Kniha") + n, QString(), K::Text);
}

Setting bookCounter(const QString& n) {
    return Setting(QStringLiteral("Knihy"), QStringLiteral("cisloKniha") + n, QStringLiteral("1"),
                   K::Integer);
}

// The same key as bookCounter: names ignore case. The numbering has always
// written it with a capital C, and a counter it creates must keep landing in
// the file under that spelling, byte for byte as the files in use have it.
Setting issuedBookCounter(const QString& n) {
    return Setting(QStringLiteral("Knihy"), QStringLiteral("CisloKniha") + n, QStringLiteral("1"),
                   K::Integer);
}

Setting bookText(int n) {
    return bookText(QString::number(n));
}

Setting bookCounter(int n) {
    return bookCounter(QString::number(n));
}

const Setting& makerServer() {
    static const Setting s(QStringLiteral("Web"), QStringLiteral("Server"), QStringLiteral("www.lorvena.cz"),
                           K::Text);
    return s;
}

} // namespace Key

// Built once; the order matters, since a WithPrevious entry depends on the one right before it.
const QList<FirstStartValue>& firstStartValues() {
    using W = FirstStartValue::When;
    static const QList<FirstStartValue> values = [] {
        QList<FirstStartValue> v;
        auto always = [&](const Setting& s, const char* value) {
            v.append({s, QString::fromUtf8(value), W::Always});
        };
        auto seed = [&](const Setting& s, const char* value) {
            v.append({s, QString::fromUtf8(value), W::IfEmpty});
        };
        always(Key::version(), kLorvenaVersion);
        seed(Key::lastPrinted(), "12");
        // prepareNext follows lastPrinted: it is written only at a start that writes lastPrinted.
        v.append({Key::prepareNext(), QStringLiteral("1"), W::WithPrevious});
        seed(Key::copyVerificationFee(), "30");
        // Unlike its neighbours this fee is rewritten at every start, with "50" against the
        // catalogue default of "30".
        always(Key::legalizationFee(), "50");
        seed(Key::lastPrintedBook(), "6");
        seed(Key::dpi(), "600");
        seed(Key::officer(1), "Zoz Azira");
        seed(Key::bodyGenitive(1), "Zastupitelstva obce Zididuzado Dazuz");
        seed(Key::bodyInstrumental(1), "Zastupitelstvem obce Zididuzado Dazuz");
        // Paired by index with Key::clauseSheet(); the loop runs over the list's size, so the
        // array needs as many texts as the list has entries, eight here and six for the book
        // sheet.
        const char* clauseSheet[] = {"5", "2", "47", "0", "16", "2", "78", "15"};
        for (int i = 0; i < Key::clauseSheet().size(); ++i)
            seed(Key::clauseSheet()[i], clauseSheet[i]);
        const char* bookSheet[] = {"13", "2", "44", "0", "38", "2"};
        for (int i = 0; i < Key::bookSheet().size(); ++i)
            seed(Key::bookSheet()[i], bookSheet[i]);
        for (const Setting* face : {&Key::basicFace(), &Key::headingFace(), &Key::dataFace()})
            seed(*face, "Arial");
        // Each kind in kClauseKinds has its tab turned on, while a read without this seed defaults
        // to off.
        for (ClauseKind kind : kClauseKinds)
            seed(Key::tab(kind), "1");
        seed(Key::basicSize(), "6");
        seed(Key::headingSize(), "8");
        always(Key::dataSize(), "6");
        seed(Key::place(), "V Dudeverodu Zered");
        seed(Key::officeGenitive(), "Obecního úřadu Zididuzado Dazuz");
        seed(Key::sharedCounter(), "1");
        seed(Key::designationForm(), "0");
        seed(Key::chosenBook(ClauseKind::CopyVerification), "0");
        seed(Key::chosenBook(ClauseKind::Legalization), "0");
        return v;
    }();
    return values;
}
