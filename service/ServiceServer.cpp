/*
 * Serves the web service over HTTP or HTTPS. Each accepted socket gets an HttpConnection, which
 * feeds bytes to an HttpRequestReader and hands each complete request to ServiceServer::handle.
 * handle first takes a ticket from OrderedResponses, so replies leave in request order even when a
 * document check answers later. It then applies the per-client rate limit and the method check,
 * and dispatch routes the decoded path to a page, a file, the status text or a document check.
 * ConnectionGuard is told of every received byte and request, and OrderedResponses signals it
 * through allAnswered; start must be called after construction before anything is served.
 */
#include "ServiceServer.h"

#include "Pages.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

using Status = HttpStatus;

// Copies only the four register settings; the mirror and connection settings are taken by the
// helpers below.
RegisterLookup::Settings lookupSettings(const ServiceOptions& options) {
    RegisterLookup::Settings settings;
    settings.registerUrl = options.registerUrl;
    settings.timeoutMs = options.registerTimeoutMs;
    settings.cacheTtlMs = options.cacheTtlMs;
    settings.cacheSize = options.cacheSize;
    return settings;
}

RegisterMirror::Settings mirrorSettings(const ServiceOptions& options) {
    RegisterMirror::Settings settings;
    settings.directory = options.mirrorDirectory;
    settings.sourceUrl = options.mirrorSourceUrl;
    settings.maxAgeHours = options.mirrorMaxAgeHours;
    return settings;
}

ConnectionLimits connectionLimits(const ServiceOptions& options) {
    ConnectionLimits limits = options.limits;
    // A connection waiting for the register is not idle.
    limits.idleTimeoutMs = qMax(limits.idleTimeoutMs, options.registerTimeoutMs + 1000);
    return limits;
}

Reply htmlReply(const QByteArray& html, Status status = Status::Ok) {
    // Built once on first use; each call copies it and sets only status and body. The policy lets
    // the pages load nothing but their inline styles.
    static const Reply shared = [] {
        Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        reply.headers = {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Cache-Control", "no-cache"}};
        return reply;
    }();
    Reply reply = shared;
    reply.status = status;
    reply.body = html;
    return reply;
}

Reply digitReply(char digit) {
    // Shared, not built anew: the answer most asked for.
    static const Reply shared = [] {
        Reply reply;
        reply.contentType = "text/plain";
        reply.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}};
        return reply;
    }();
    static const char digits[] = "0123456789";
    Reply reply = shared;
    // For a digit the body points into the static `digits` array without allocating, which is
    // possible only because that array lives for the whole run; any other character gets its own
    // one-byte array.
    reply.body = digit >= '0' && digit <= '9' ? QByteArray::fromRawData(digits + (digit - '0'), 1)
                                              : QByteArray(1, digit);
    return reply;
}

// IPv6 clients get a whole /64 from their provider; counting them per address
// would give each of them millions of buckets.
QString clientKey(const QHostAddress& address) {
    // IPv4 clients are keyed by their plain address string.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    Q_IPV6ADDR v6 = address.toIPv6Address();
    // Bytes 8 to 15 are the interface half of the address; zeroing them leaves the /64 prefix, so
    // 2001:db8:1:2:aaaa:bbbb:cccc:dddd becomes the key "2001:db8:1:2::/64".
    for (int i = 8; i < 16; ++i)
        v6[i] = 0;
    return QHostAddress(v6).toString() + QStringLiteral("/64");
}

bool loadTls(const ServiceOptions& options, QSslConfiguration* configuration, QString* error) {
    // The file may hold a chain: the first certificate is the server's own, and all of them are
    // sent as the chain.
    const auto certificates = QSslCertificate::fromPath(options.certificateFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        *error = QStringLiteral("Certifikát nelze načíst: %1").arg(options.certificateFile);
        return false;
    }
    QFile keyFile(options.keyFile);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Klíč nelze načíst: %1").arg(options.keyFile);
        return false;
    }
    const QByteArray keyPem = keyFile.readAll();
    QSslKey key;
    // The key format is not configured, so RSA is tried first and EC second; the first parse that
    // yields a non-null key is kept.
    for (auto algorithm : {QSsl::Rsa, QSsl::Ec}) {
        key = QSslKey(keyPem, algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        *error = QStringLiteral("Klíč nelze načíst: %1").arg(options.keyFile);
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.first());
    tls.setLocalCertificateChain(certificates);
    tls.setPrivateKey(key);
    // Clients are not asked for certificates.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    *configuration = tls;
    return true;
}

HttpRequestReader::Limits readerLimits(const ConnectionLimits& limits) {
    HttpRequestReader::Limits reader;
    // The head limit never drops below 1024 bytes, so even a tiny request limit leaves room for a
    // request line and headers: a limit of 512 gives a head of 1024 and a body of 512.
    reader.maxHeadBytes = qsizetype(qMax<qint64>(1024, limits.maxRequestBytes));
    reader.maxBodyBytes = limits.maxRequestBytes;
    return reader;
}

// The path as the routes spell it: percent escapes decoded, UTF-8.
QString decodedPath(QByteArrayView path) {
    if (!path.contains('%'))
        return QString::fromLatin1(path); // the reader lets only printable ASCII through
    // For example "/a%C3%A1" decodes to "/a" followed by "á".
    return QString::fromUtf8(QByteArray::fromPercentEncoding(path.toByteArray()));
}

} // namespace

// One client connection: takes in whatever the socket has in one read and
// hands on each whole request. After a request that ends the connection, or
// input that is not HTTP, the rest of what the client sends is dropped.
class HttpConnection : public QObject {
public:
    static constexpr qint64 kReadChunk = 4096;

    // The socket is the parent, so the connection is deleted along with the socket, which serve
    // deletes on disconnect.
    HttpConnection(QTcpSocket* socket, ServiceServer* server, const HttpRequestReader::Limits& limits)
        : QObject(socket), m_socket(socket), m_server(server), m_reader(limits),
          m_client(clientKey(socket->peerAddress())) {
        connect(socket, &QIODevice::readyRead, this, &HttpConnection::read);
        // Bytes may have come with the connection (after a TLS handshake)
        // before anyone listened for them.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &HttpConnection::read, Qt::QueuedConnection);
    }
    QTcpSocket* socket() const { return m_socket; }
    const QString& client() const { return m_client; }

private:
    // Data is read in 4096-byte chunks straight into the reader's buffer through reserve and
    // commit. A chunk shorter than 4096 means the socket's buffer is drained, which ends the loop.
    void read() {
        // The socket has read what the system had; all of it is taken now,
        // since no signal would come for it again.
        for (;;) {
            qint64 got = 0;
            if (m_done) {
                // Once the connection is finished, bytes are still read, and still counted by the
                // guard below, but they are thrown away instead of parsed.
                char dropped[kReadChunk];
                got = m_socket->read(dropped, kReadChunk);
            } else {
                got = m_socket->read(m_reader.reserve(kReadChunk), kReadChunk);
                // A failed read returns -1; clamping it to 0 commits nothing to the reader.
                m_reader.commit(qsizetype(qMax<qint64>(0, got)));
            }
            if (got <= 0)
                return;
            m_server->m_guard.received(m_socket, got);
            if (!m_done)
                takeRequests();
            if (got < kReadChunk)
                return;
        }
    }
    void takeRequests() {
        HttpRequest request;
        // The state check stops parsing further pipelined requests once a reply has closed the
        // socket.
        while (!m_done && m_socket->state() == QAbstractSocket::ConnectedState) {
            switch (m_reader.next(&request)) {
            case HttpRequestReader::Result::NeedMore:
                return;
            case HttpRequestReader::Result::Request:
                // m_done is set before handle runs, so a request without keep-alive is the last
                // one taken from this connection.
                m_done = !request.keepAlive;
                m_server->handle(*this, request);
                break;
            case HttpRequestReader::Result::Failed:
                m_done = true;
                // After a parse failure the rest of the input is never parsed again; refuse
                // answers with the reader's failure status and closes the connection.
                m_server->refuse(*this, m_reader.failure());
                return;
            }
        }
    }

    QTcpSocket* m_socket;
    ServiceServer* m_server;
    HttpRequestReader m_reader;
    QString m_client;
    bool m_done = false;
};

// Members are built in their declaration order, so m_lookup already exists when m_check takes its
// address.
ServiceServer::ServiceServer(const ServiceOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_site(options.installerFiles), m_lookup(lookupSettings(options)),
      m_check(&m_lookup, mirrorSettings(options)), m_limiter(options.ratePerSecond, options.burst),
      m_guard(connectionLimits(options)) {
    m_clock.start();
    // Tells the guard each time a socket has had all of its queued requests answered.
    connect(&m_responses, &OrderedResponses::allAnswered, &m_guard, &ConnectionGuard::answered);
}

// The listening server is a QObject child, and children are deleted only in ~QObject, which runs
// after members such as m_guard and m_responses are destroyed; deleting it here first reverses
// that order.
ServiceServer::~ServiceServer() {
    // Its connections go before the guard and the queues that watch them.
    delete m_server;
}

bool ServiceServer::start(QString* error) {
    auto* server = new GuardedTcpServer(&m_guard, this);
    if (m_options.tls()) {
        QSslConfiguration tls;
        if (!loadTls(m_options, &tls, error)) {
            // On any failure the server object is deleted and m_server stays null, so the
            // destructor and the connection handler never see a half-started server.
            delete server;
            return false;
        }
        server->setTls(tls);
    }
    if (!server->listen(m_options.address, m_options.port)) {
        *error = QStringLiteral("Nelze naslouchat na %1:%2: %3")
                     .arg(m_options.address.toString())
                     .arg(m_options.port)
                     .arg(server->errorString());
        delete server;
        return false;
    }
    m_port = server->serverPort();
    m_server = server;
    // Also for TLS connections, which become pending after their handshake.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Drains every waiting socket, since one signal can stand for several connections.
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    // The mirror check starts only once listening has succeeded.
    m_check.start();
    return true;
}

void ServiceServer::serve(QTcpSocket* socket) {
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Owned by the socket.
    new HttpConnection(socket, this, readerLimits(m_guard.limits()));
}

QString ServiceServer::clientOf(const HttpConnection& connection, const HttpRequest& request) const {
    // The forwarded header is trusted only when the service is set to trust it and the peer is
    // loopback; any other peer is keyed by its own address.
    if (m_options.trustForwarded && connection.socket()->peerAddress().isLoopback()) {
        // The proxy appends the address it saw, to the last such header;
        // anything before it came from the client.
        QByteArray forwardedFor;
        for (const auto& header : request.headers) {
            if (header.first.compare("X-Forwarded-For", Qt::CaseInsensitive) == 0)
                forwardedFor = header.second.toByteArray();
        }
        QHostAddress forwarded;
        if (forwarded.setAddress(QString::fromLatin1(forwardedFor.split(',').last().trimmed())))
            return clientKey(forwarded);
    }
    return connection.client();
}

void ServiceServer::handle(const HttpConnection& connection, const HttpRequest& request) {
    QTcpSocket* socket = connection.socket();
    m_guard.requestReceived(socket);
    const bool head = request.method == "HEAD";
    const HttpConnectionMode mode = !request.keepAlive          ? HttpConnectionMode::Close
                                    : request.minorVersion == 0 ? HttpConnectionMode::KeepAliveHttp10
                                                                : HttpConnectionMode::KeepAlive;
    // The ticket is taken before the rate limit and the method check, so even refusals keep their
    // place in the reply order. A zero ticket means the queue did not accept the request, and
    // nothing is answered.
    const OrderedResponses::Ticket ticket = m_responses.enqueue(socket, head, mode);
    if (ticket == 0)
        return;

    const QString client = clientOf(connection, request);
    const qint64 now = m_clock.elapsed();
    // The limit is keyed by clientKey, so all IPv6 addresses in one /64 share a bucket; time comes
    // from the server's monotonic clock in milliseconds.
    if (!m_limiter.allow(client, now)) {
        Reply reply;
        reply.status = Status::TooManyRequests;
        reply.contentType = "text/plain; charset=utf-8";
        reply.body = QStringLiteral("Příliš mnoho požadavků, zkuste to za chvíli znovu.").toUtf8();
        reply.headers = {{"Retry-After", QByteArray::number(m_limiter.retryAfterSeconds(client, now))},
                         {"Cache-Control", "no-store"}};
        m_responses.answer(ticket, reply);
        return;
    }
    // HEAD goes down the same route as GET; the `head` flag was already given to the response
    // queue.
    if (request.method != "GET" && !head) {
        Reply reply = htmlReply(Pages::methodNotAllowed(), Status::MethodNotAllowed);
        reply.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
        m_responses.answer(ticket, reply);
        return;
    }
    dispatch(ticket, decodedPath(request.path), request.query);
}

void ServiceServer::refuse(const HttpConnection& connection, HttpStatus status) {
    // A refusal always closes the connection, and the reply is never treated as an answer to a
    // HEAD request.
    const auto ticket = m_responses.enqueue(connection.socket(), false, HttpConnectionMode::Close);
    if (ticket == 0)
        return;
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    // Length errors share one message, unsupported kinds of request another, and every other
    // status gets the generic bad-request text.
    switch (status) {
    case Status::PayloadTooLarge:
    case Status::UriTooLong:
    case Status::RequestHeaderFieldsTooLarge:
        reply.body = QStringLiteral("Požadavek je příliš dlouhý.\n").toUtf8();
        break;
    case Status::NotImplemented:
    case Status::HttpVersionNotSupported:
        reply.body = QStringLiteral("Tento druh požadavku služba nepodporuje.\n").toUtf8();
        break;
    default:
        reply.body = QStringLiteral("Chybný požadavek.\n").toUtf8();
        break;
    }
    reply.headers = {{"Cache-Control", "no-store"}};
    m_responses.answer(ticket, reply);
}

void ServiceServer::dispatch(OrderedResponses::Ticket ticket, const QString& path, QByteArrayView query) {
    // For example, the route "/stav/" matches both "/stav/" and "/stav"; routes without a closing
    // slash match only exactly.
    auto is = [&path](QLatin1String route) {
        // Both with and without the closing slash.
        return path == route || (route.endsWith(u'/') && path == route.chopped(1));
    };
    if (is(QLatin1String("/overeni-dokladu/simple/"))) {
        answerDocument(ticket, query, false);
    } else if (is(QLatin1String("/overeni-dokladu/vysledek-overeni/"))) {
        answerDocument(ticket, query, true);
    } else if (path == u"/files/lorvena-manual.pdf") {
        Reply reply;
        reply.contentType = "application/pdf";
        reply.body = m_site.manualPdf();
        reply.headers = {{"Content-Disposition", "inline; filename=\"lorvena-manual.pdf\""},
                         {"X-Content-Type-Options", "nosniff"}};
        m_responses.answer(ticket, reply);
    } else if (is(QLatin1String("/stav/"))) {
        Reply reply;
        reply.contentType = "text/plain; charset=utf-8";
        reply.body = (m_check.status().join(u'\n') + u'\n').toUtf8();
        reply.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}};
        m_responses.answer(ticket, reply);
    } else if (path == u"/" || path.isEmpty()) {
        m_responses.answer(ticket, htmlReply(m_site.homePage()));
    } else if (is(QLatin1String("/casto-kladene-dotazy/"))) {
        m_responses.answer(ticket, htmlReply(m_site.faqPage()));
    } else if (is(QLatin1String("/download/"))) {
        m_responses.answer(ticket, htmlReply(m_site.downloadPage()));
    } else if (is(QLatin1String("/edoklady/"))) {
        m_responses.answer(ticket, htmlReply(m_site.edokladyPage()));
    } else if (const SiteContent::Download* file = m_site.downloadAt(path)) {
        Reply reply;
        reply.contentType = file->contentType;
        reply.body = file->data;
        reply.headers = {{"Content-Disposition", "attachment; filename=\"" + file->name.toUtf8() + '"'},
                         {"X-Content-Type-Options", "nosniff"}};
        m_responses.answer(ticket, reply);
    } else {
        m_responses.answer(ticket, htmlReply(Pages::notFound(), Status::NotFound));
    }
}

void ServiceServer::answerDocument(OrderedResponses::Ticket ticket, QByteArrayView query, bool page) {
    // A query that cannot be read is not sent to the register at all: the page form explains why,
    // and the plain form answers the digit '0'.
    const auto document = documentQueryFrom(query);
    if (!document) {
        m_responses.answer(ticket,
                           page ? htmlReply(Pages::unsupportedQuery(QUrlQuery(QString::fromLatin1(query))))
                                : digitReply('0'));
        return;
    }
    // The check may answer later, so the callback keeps its own copy of the document and the
    // ticket, and the queue sends the reply in its turn.
    m_check.check(*document, [this, ticket, page, document = *document](const RegisterAnswer& answer) {
        m_responses.answer(ticket,
                           page ? htmlReply(Pages::result(document, answer)) : digitReply(answer.digit()));
    });
}
