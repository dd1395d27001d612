/*
 * Runs one HTTP GET bounded in time and size, and follows redirects by hand. The constructor
 * starts a single deadline for the whole chain and calls send(), which asks for m_url and connects
 * take() and finished() to the reply. take() moves the body piece by piece into the sink or
 * m_body. finished() either sends again to a redirect target or settles the outcome. Every ending,
 * success included, goes through fail(), which acts once, stops the timer, lets go of the reply
 * and emits done().
 */
#include "BoundedGet.h"

#include "FileWriting.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>

BoundedGet::BoundedGet(QNetworkAccessManager* network, const QNetworkRequest& request, int timeoutMs,
                       qint64 maxBytes, QIODevice* sink, QObject* parent)
    : QObject(parent), m_network(network), m_request(request), m_sink(sink), m_maxBytes(maxBytes),
      m_url(request.url()) {
    // Qt must not follow redirects itself, so that finished() can check each target's scheme and
    // count the hops.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's own transfer time-out counts silence only; a server that drips bytes
    // must not hold the answer longer than the whole time-out either.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(Failure::TimedOut); });
    // Started before the first send() and never restarted, so the redirects share this one
    // time-out.
    m_deadline.start(timeoutMs);
    send();
}

// A reply still running when this object goes away is disconnected first, so the signals raised by
// abort() do not reach an object being destroyed.
BoundedGet::~BoundedGet() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

namespace {

constexpr qint64 kPiece = qint64(256) * 1024;

} // namespace

void BoundedGet::send() {
    m_request.setUrl(m_url);
    m_reply = m_network->get(m_request);
    // This caps what the reply buffers at kPiece (256 KiB); with its buffer full, the reply stops
    // reading from the network.
    m_reply->setReadBufferSize(kPiece);
    connect(m_reply, &QNetworkReply::readyRead, this, &BoundedGet::take);
    connect(m_reply, &QNetworkReply::finished, this, &BoundedGet::finished);
}

void BoundedGet::take() {
    if (!m_reply || m_done)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return; // the body of a redirect is not wanted
    while (m_reply->bytesAvailable() > 0) {
        // The whole of what is waiting is counted before any of it is read. With m_maxBytes 1000,
        // 900 received and 200 available, the answer fails as TooLong without taking any of the
        // 200 bytes.
        if (m_received + m_reply->bytesAvailable() > m_maxBytes) {
            fail(Failure::TooLong);
            return;
        }
        const QByteArray data = m_reply->read(kPiece);
        m_received += data.size();
        if (!m_sink) {
            m_body += data;
        } else if (!writeWhole(*m_sink, data.constData(), data.size())) {
            fail(Failure::NotWritten);
            return;
        }
    }
}

void BoundedGet::finished() {
    if (!m_reply || m_done)
        return;
    // take() can itself end the request (too long, or not written), which is why m_done is checked
    // again straight after.
    take(); // what of the body is still in the reply
    if (m_done)
        return;
    // m_reply is cleared before a possible send(), which puts the next hop's reply in its place.
    // deleteLater() keeps this reply readable until control returns to the event loop.
    QNetworkReply* reply = m_reply;
    reply->deleteLater();
    m_reply = nullptr;
    m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location");
    if (m_status >= 300 && m_status < 400 && !location.isEmpty()) {
        const QUrl target = m_url.resolved(QUrl::fromEncoded(location));
        if (!target.isValid() || target.host().isEmpty() ||
            target.scheme().compare(m_url.scheme(), Qt::CaseInsensitive) != 0) {
            fail(Failure::RefusedRedirect);
            return;
        }
        // With kMaxRedirects at 3, the fourth redirect fails.
        if (++m_redirects > kMaxRedirects) {
            fail(Failure::TooManyRedirects);
            return;
        }
        m_url = target;
        send();
        return;
    }
    // An error with no HTTP status means no answer arrived at all.
    if (reply->error() != QNetworkReply::NoError && m_status == 0) {
        fail(Failure::Unreachable);
        return;
    }
    // A 200 that ends in an error broke off during the body.
    if (reply->error() != QNetworkReply::NoError && m_status == 200) {
        fail(Failure::Broken);
        return;
    }
    // Success also ends through fail(), with None, so done() is emitted exactly once in every
    // case. A redirect status without a Location also ends here, as Status.
    fail(m_status == 200 ? Failure::None : Failure::Status);
}

void BoundedGet::fail(Failure failure) {
    // The deadline, take() and finished() can each end the request; only the first of them counts.
    if (m_done)
        return;
    m_done = true;
    m_failure = failure;
    m_deadline.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit done();
}

// For None the text is empty.
QString BoundedGet::failureText(const QString& what) const {
    switch (m_failure) {
    case Failure::None:
        break;
    case Failure::TimedOut:
        return QStringLiteral("%1 neodpověděl včas").arg(what);
    case Failure::TooLong:
        return QStringLiteral("%1: odpověď je příliš dlouhá").arg(what);
    case Failure::Broken:
        return QStringLiteral("%1: přenos se přerušil").arg(what);
    case Failure::RefusedRedirect:
        return QStringLiteral("%1 přesměrovává na jiné schéma adresy").arg(what);
    case Failure::TooManyRedirects:
        return QStringLiteral("%1 přesměrovává více než %2krát").arg(what).arg(kMaxRedirects);
    case Failure::Unreachable:
        return QStringLiteral("%1 není dostupný").arg(what);
    case Failure::Status:
        return QStringLiteral("%1 odpověděl stavem %2").arg(what).arg(m_status);
    case Failure::NotWritten:
        return QStringLiteral("%1: staženou kopii nelze zapsat: %2")
            .arg(what, m_sink ? m_sink->errorString() : QString());
    }
    return {};
}
