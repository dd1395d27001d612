/*
 * Fills legalization fields from the JSON that an eID reader copies to the clipboard. apply
 * rejects missing or empty text with one message, and over-long text, non-JSON or a wrong
 * structure with another; both messages end with the help page address. Otherwise it goes through
 * the credentials of the first presented document in order. applyCredential writes each known name
 * into the fields and sets the matching flag in Result. A bad entry stops the loop with the error
 * message, but what was already applied stays.
 */
#include "applicant/EidImport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace EidImport {

QString helpPage(const QString& siteBase) {
    QString base = siteBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/edoklady");
}

QString noDataMessage(const QString& siteBase) {
    return QStringLiteral("Ve schránce nesjou žádná data. Ve čtečce je potřeba kliknout na \"Exportovat "
                          "údaje\" a dále na \"Kopírovat do schránky\". Více informací najdete na webu ") +
           helpPage(siteBase);
}

QString wrongDataMessage(const QString& siteBase) {
    return QStringLiteral("Ve schránce nesjou správná data. Více informací najdete na webu ") +
           helpPage(siteBase);
}

namespace {

// given_name replaces the applicant text, and the other person fields append to it. The order they
// arrive in therefore shapes the result: given, family, date, place gives "Jan Novák, 17.05.1990,
// Praha".
void applyCredential(const QString& name, const QString& value, LegalizationFields& fields, Result& result) {
    if (name == u"given_name") {
        fields.applicant = value + u' ';
        result.applicantSet = true;
    } else if (name == u"family_name") {
        fields.applicant += value + QStringLiteral(", ");
        result.applicantSet = true;
    } else if (name == u"birth_date") {
        // year-month-day; a short value gives what it has, without an error
        fields.applicant +=
            value.mid(8, 2) + u'.' + value.mid(5, 2) + u'.' + value.mid(0, 4) + QStringLiteral(", ");
        result.applicantSet = true;
    } else if (name == u"birth_place") {
        fields.applicant += value;
        result.applicantSet = true;
    } else if (name == u"document_number") {
        // An identity card number always selects document kind 0.
        fields.documentKind = 0;
        fields.documentNumber = value;
        result.documentSet = true;
    } else if (name == u"resident_address") {
        fields.addressKind = 0;
        fields.address = value;
        result.addressSet = true;
    } else if (name == u"sex") {
        // Any value other than exactly "Muž", including an empty one, sets false.
        fields.man = value == u"Muž";
        result.sexSet = true;
    }
}

} // namespace

Result apply(const std::optional<QString>& clipboardText, LegalizationFields& fields,
             const QString& siteBase) {
    Result result;
    if (!clipboardText || clipboardText->isEmpty()) {
        result.message = noDataMessage(siteBase);
        return result;
    }
    const QString wrong = wrongDataMessage(siteBase);
    // The length is checked before parsing, so an oversized clipboard is never parsed.
    if (clipboardText->size() > kMaxTextLength) {
        result.message = wrong;
        return result;
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(clipboardText->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.message = wrong;
        return result;
    }
    const QJsonValue presented = document.object().value(QStringLiteral("presentedDocuments"));
    // Only the first presented document is read; an empty array gives an undefined value, which
    // fails the structure check below.
    const QJsonValue first = presented.isArray() ? presented.toArray().at(0) : QJsonValue();
    const QJsonValue credentials =
        first.isObject() ? first.toObject().value(QStringLiteral("credentials")) : QJsonValue();
    if (!credentials.isArray()) {
        result.message = wrong;
        return result;
    }

    const QJsonArray list = credentials.toArray();
    for (const auto& credential : list) {
        // A credential that is not an object becomes an empty object, so its name is not a string
        // and the import stops with the error message.
        const QJsonObject entry = credential.toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue value = entry.value(QStringLiteral("value"));
        if (!name.isString() || !value.isString()) {
            // what came before stays applied
            result.message = wrong;
            return result;
        }
        applyCredential(name.toString(), value.toString(), fields, result);
    }
    // On success the message stays as Result was made, and the flags tell which fields changed.
    return result;
}

} // namespace EidImport
