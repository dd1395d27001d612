/*
 * Checks a document number against the service's list of invalid documents. It builds the query
 * and result-page URLs, maps the document kind to the service's type code, and maps the exact
 * answer body to a colour, hint and state. start drops any earlier check, then sends one bounded
 * GET. It uses an HttpGet object that is made on first use and kept afterwards. A callback
 * translates the HTTP result kinds one to one into DocumentCheckResult and emits finished().
 * m_running is true from a send until that callback or cancel().
 */
#include "applicant/DocumentCheck.h"

#include "net/NetModule.h"

namespace {

QUrl pageUrl(const QString& base, const QString& path, const QString& number, const QString& series,
             const QString& typeCode) {
    QString root = base;
    while (root.endsWith(u'/'))
        root.chop(1);
    QUrl url(root + path);
    url.setQuery(QStringLiteral("number=") + QString::fromLatin1(QUrl::toPercentEncoding(number + series)) +
                     QStringLiteral("&type=") + QString::fromLatin1(QUrl::toPercentEncoding(typeCode)),
                 QUrl::StrictMode);
    return url;
}

} // namespace

std::optional<DocumentCheckDisplay> DocumentCheckResult::display() const {
    // HTTP errors, failures and oversized bodies never change the field.
    if (kind != Kind::Answer)
        return std::nullopt;
    return DocumentCheck::displayFor(body);
}

DocumentCheck::DocumentCheck(QString baseUrl, QObject* parent) : QObject(parent), m_base(std::move(baseUrl)) {
    // Registering the metatype lets finished() carry its result over queued connections.
    qRegisterMetaType<DocumentCheckResult>();
}

DocumentCheck::~DocumentCheck() {
    cancel();
}

std::optional<QString> DocumentCheck::typeCode(int documentKind) {
    // Kind index 1 has no code, so start refuses it.
    switch (documentKind) {
    case 0:
        return QStringLiteral("0"); // občanský průkaz
    case 2:
        return QStringLiteral("4"); // cestovní pas, centrálně vydávaný
    case 3:
        return QStringLiteral("5"); // cestovní pas, vydaný okresním úřadem
    default:
        return std::nullopt;
    }
}

QUrl DocumentCheck::requestUrl(const QString& base, const QString& number, const QString& series,
                               const QString& typeCode) {
    return pageUrl(base, QStringLiteral("/overeni-dokladu/simple/"), number, series, typeCode);
}

QUrl DocumentCheck::resultPageUrl(const QString& base, const QString& number, const QString& series,
                                  const QString& typeCode) {
    return pageUrl(base, QStringLiteral("/overeni-dokladu/vysledek-overeni/"), number, series, typeCode);
}

std::optional<DocumentCheckDisplay> DocumentCheck::displayFor(const QString& body) {
    // The match is exact: "2\n" or " 2" gives nothing.
    if (body == u"0")
        return DocumentCheckDisplay{
            QColor(255, 243, 205),
            QStringLiteral("Server MVČR ohlásil chybu ověření - více informací po kliknutí na tlačítko Info"),
            QStringLiteral("error")};
    if (body == u"1")
        return DocumentCheckDisplay{
            QColor(248, 215, 218),
            QStringLiteral("Pozor - doklad byl nalezen v databázi neplatných dokladů MVČR"),
            QStringLiteral("danger")};
    if (body == u"2")
        return DocumentCheckDisplay{QColor(212, 237, 218),
                                    QStringLiteral("Doklad nebyl nalezen v databázi neplatných dokladů MVČR"),
                                    QStringLiteral("ok")};
    return std::nullopt;
}

bool DocumentCheck::start(int documentKind, const QString& number, const QString& series) {
    // The earlier check is dropped before any refusal, so even a false return silences it.
    cancel();
    const std::optional<QString> code = typeCode(documentKind);
    if (!code || number.isEmpty())
        return false;

    HttpGetRequest request;
    request.url = requestUrl(m_base, number, series, *code);
    request.redirects = HttpGetRequest::Redirects::SameOrigin;
    request.maxRedirects = kMaxRedirects;
    request.deadlineMs = m_timeoutMs;
    request.maxBodyBytes = kMaxBodyBytes;
    // The network code is loaded for the first check: most starts of the
    // program never check a document.
    if (!m_http)
        m_http = NetModule::createHttpGet();
    m_running = true;
    m_http->get(request, [this](const HttpGetResult& answer) {
        m_running = false;
        DocumentCheckResult result;
        switch (answer.kind) {
        case HttpGetResult::Kind::Answer:
            result.kind = DocumentCheckResult::Kind::Answer;
            break;
        case HttpGetResult::Kind::HttpError:
            result.kind = DocumentCheckResult::Kind::HttpError;
            break;
        case HttpGetResult::Kind::Failure:
            result.kind = DocumentCheckResult::Kind::Failure;
            break;
        case HttpGetResult::Kind::Oversized:
            result.kind = DocumentCheckResult::Kind::Oversized;
            break;
        }
        // The body is decoded for every kind; an HTTP error keeps its page here.
        result.body = QString::fromUtf8(answer.body);
        result.errorText = answer.errorText;
        Q_EMIT finished(result);
    });
    return true;
}

void DocumentCheck::cancel() {
    // Clears the flag even if the request has already ended.
    m_running = false;
    if (m_http)
        m_http->cancel();
}
