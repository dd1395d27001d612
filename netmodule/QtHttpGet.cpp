// The HTTP client over Qt Network, built as the module lorvena-net.so (on
// Windows linked into the program). It uses nothing of the program but the
// interface in net/HttpGet.h.
#include "net/HttpGet.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#ifdef LORVENA_NET_STATIC
#define LORVENA_NET_EXPORT
#else
#define LORVENA_NET_EXPORT Q_DECL_EXPORT
#endif

namespace {

// The proxy the system is set up with, for this client only.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

class QtHttpGet final : public HttpGet {
public:
    QtHttpGet() {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (!m_reply)
                return;
            m_timedOut = true;
            m_reply->abort();
        });
    }
    ~QtHttpGet() override {
        cancel();
        m_manager.reset(); // its replies still point here
    }

    void get(const HttpGetRequest& request, Done done) override;
    void cancel() override;

private:
    void onMetaDataOrData(QNetworkReply* reply);
    void onFinished(QNetworkReply* reply, quint64 generation);
    void deliver(const HttpGetResult& result);

    // Made at the first request: most clients never send one.
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QTimer m_timer;
    QNetworkReply* m_reply = nullptr; // the one request under way
    HttpGetRequest m_request;
    Done m_done;
    quint64 m_generation = 0;
    bool m_timedOut = false;
    bool m_oversized = false;
};

void QtHttpGet::get(const HttpGetRequest& request, Done done) {
    cancel();
    m_request = request;
    m_done = std::move(done);

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                request.redirects == HttpGetRequest::Redirects::SameOrigin
                                    ? QNetworkRequest::SameOriginRedirectPolicy
                                    : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.maxRedirects >= 0)
        networkRequest.setMaximumRedirectsAllowed(request.maxRedirects);
    // TLS errors are left unhandled on purpose: they fail the request.
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_manager->setProxyFactory(new SystemProxyFactory);
    }
    QNetworkReply* reply = m_manager->get(networkRequest);
    // Qt stops reading from the connection once this much waits unread, so an
    // endless body never piles up in memory before it is cut off.
    if (request.maxBodyBytes >= 0)
        reply->setReadBufferSize(request.maxBodyBytes + 1);
    const quint64 generation = m_generation;
    m_reply = reply;
    m_timedOut = false;
    m_oversized = false;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [this, reply] { onMetaDataOrData(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { onMetaDataOrData(reply); });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, generation] { onFinished(reply, generation); });
    // Started once and never restarted: bytes that keep trickling in do not
    // extend it.
    if (request.deadlineMs >= 0)
        m_timer.start(request.deadlineMs);
}

void QtHttpGet::cancel() {
    ++m_generation;
    m_timer.stop();
    m_done = nullptr;
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->abort();
    }
}

void QtHttpGet::onMetaDataOrData(QNetworkReply* reply) {
    if (reply != m_reply || reply->isFinished())
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_request.statusSuffices) {
        if (!status.isValid())
            return;
        // The status is all that was asked for; the rest is not read.
        HttpGetResult result;
        result.status = status.toInt();
        result.kind = result.status / 100 == 2 ? HttpGetResult::Kind::Answer : HttpGetResult::Kind::HttpError;
        deliver(result);
        return;
    }
    if (m_request.maxBodyBytes < 0)
        return;
    // A redirect's page is never read as the answer; the deadline bounds it.
    if (status.toInt() / 100 == 3)
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (reply->bytesAvailable() > m_request.maxBodyBytes ||
        (length.isValid() && length.toLongLong() > m_request.maxBodyBytes)) {
        m_oversized = true;
        reply->abort();
    }
}

void QtHttpGet::onFinished(QNetworkReply* reply, quint64 generation) {
    reply->deleteLater();
    if (generation != m_generation)
        return; // an earlier request, dropped
    m_timer.stop();
    m_reply = nullptr;

    HttpGetResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    result.status = status.isValid() ? code : 0;
    if (m_timedOut) {
        result.kind = HttpGetResult::Kind::Failure;
        result.errorText = QStringLiteral("time-out");
    } else if (m_oversized ||
               (m_request.maxBodyBytes >= 0 && reply->bytesAvailable() > m_request.maxBodyBytes)) {
        result.kind = HttpGetResult::Kind::Oversized;
        result.errorText = QStringLiteral("answer longer than %1 bytes").arg(m_request.maxBodyBytes);
    } else if (reply->error() == QNetworkReply::NoError && code >= 200 && code < 300) {
        result.kind = HttpGetResult::Kind::Answer;
        if (!m_request.statusSuffices)
            result.body = reply->readAll();
    } else if (status.isValid()) {
        // Also a redirect that was not followed: its page is not the answer.
        result.kind = HttpGetResult::Kind::HttpError;
        if (!m_request.statusSuffices)
            result.body = reply->readAll();
        result.errorText = reply->errorString();
    } else {
        result.kind = HttpGetResult::Kind::Failure;
        result.errorText = reply->errorString();
    }
    deliver(result);
}

// The last thing done: `done` may start another request or delete this client.
void QtHttpGet::deliver(const HttpGetResult& result) {
    if (m_reply) { // answered before the reply finished: drop the rest
        QNetworkReply* reply = m_reply;
        ++m_generation;
        m_timer.stop();
        m_reply = nullptr;
        reply->abort();
    }
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(result);
}

} // namespace

extern "C" LORVENA_NET_EXPORT HttpGet* lorvena_net_create_http_get(int interfaceVersion) {
    if (interfaceVersion != kHttpGetInterfaceVersion)
        return nullptr;
    return new QtHttpGet;
}
