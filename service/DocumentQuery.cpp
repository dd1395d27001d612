/*
 * Turns a request's query into a DocumentQuery. It accepts it only when number and type each
 * appear exactly once, the type is a code that documentKindName() names, and the number has 1 to
 * kMaxNumberLength ASCII letters and digits. The byte form splits unescaped queries on '&' and '='
 * itself and passes escaped ones to QUrlQuery. Both forms end in checked().
 */
#include "DocumentQuery.h"

namespace {

constexpr int kMaxNumberLength = 20;

std::optional<QString> singleValue(const QUrlQuery& query, const QString& key) {
    // A key that is missing or repeated yields a value count other than one, and so no query.
    const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
    if (values.size() != 1)
        return std::nullopt;
    return values.first();
}

bool isAsciiAlphanumeric(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

std::optional<DocumentQuery> checked(const std::optional<QString>& number,
                                     const std::optional<QString>& type) {
    if (!number || !type)
        return std::nullopt;
    // An unknown type code gets an empty name and is refused here.
    if (documentKindName(*type).isEmpty())
        return std::nullopt;
    if (number->isEmpty() || number->size() > kMaxNumberLength)
        return std::nullopt;
    for (QChar c : *number) {
        if (!isAsciiAlphanumeric(c))
            return std::nullopt;
    }
    return DocumentQuery{*number, *type};
}

} // namespace

std::optional<DocumentQuery> documentQueryFrom(const QUrlQuery& query) {
    return checked(singleValue(query, QStringLiteral("number")), singleValue(query, QStringLiteral("type")));
}

std::optional<DocumentQuery> documentQueryFrom(QByteArrayView encodedQuery) {
    // Without escapes the pairs stand as sent, and reading them here saves
    // building a URL query for every question; with escapes, Qt decodes them.
    if (encodedQuery.contains('%'))
        return documentQueryFrom(QUrlQuery(QString::fromLatin1(encodedQuery)));
    std::optional<QString> number;
    std::optional<QString> type;
    bool twice = false;
    qsizetype from = 0;
    // The <= makes sure the pair after the last '&' is visited, so "number=AB1&type=0" yields both
    // pairs.
    while (from <= encodedQuery.size()) {
        qsizetype end = encodedQuery.indexOf('&', from);
        if (end < 0)
            end = encodedQuery.size();
        const QByteArrayView pair = encodedQuery.sliced(from, end - from);
        const qsizetype equals = pair.indexOf('=');
        const QByteArrayView key = equals < 0 ? pair : pair.first(equals);
        // A key without '=' gets an empty value, which checked() then refuses.
        const QString value = equals < 0 ? QString() : QString::fromLatin1(pair.sliced(equals + 1));
        std::optional<QString>* slot = key == "number" ? &number : key == "type" ? &type : nullptr;
        if (slot) {
            // A repeated key, as in "type=0&type=4", refuses the whole query. This matches the
            // exactly-once rule of the QUrlQuery form.
            twice = twice || slot->has_value();
            *slot = value;
        }
        from = end + 1;
    }
    if (twice)
        return std::nullopt;
    return checked(number, type);
}

QString documentKindName(const QString& type) {
    if (type == u"0")
        return QStringLiteral("občanský průkaz");
    if (type == u"4")
        return QStringLiteral("cestovní pas – centrálně vydávaný (fialový)");
    if (type == u"5")
        return QStringLiteral("cestovní pas – vydaný okresním úřadem (zelený)");
    return {};
}
