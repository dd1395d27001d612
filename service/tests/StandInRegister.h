/*
 * A loopback HTTP server that stands in for the register in tests. It reads the head of each
 * request and picks a Behaviour for it. An exact path-with-query match comes first, then the path
 * alone, then the value of the "dotaz" query item, and last a default. It answers after an
 * optional delay. Depending on the Behaviour it replies at once, drips the reply a byte at a time,
 * hangs up, redirects with the request's query appended, or streams a body without a length up to
 * a byte bound. Each request is counted overall and per path, and those that fall through to the
 * document lookup are also counted per number. The last path and query are kept for the tests to
 * inspect.
 */
#pragma once

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

// A loopback stand-in for the register of invalid documents: answers each
// document number the way a test has set, and counts what it was asked.
class StandInRegister : public QTcpServer {
public:
    // The tests fill this aggregate by position as {body, status, delayMs, drip, hangUp, location,
    // contentType}, so reordering these fields silently changes every brace initializer that uses
    // them.
    struct Behaviour {
        QByteArray body;
        int status = 200;
        // Counted from the moment the whole head has arrived. A delay of 0 still goes through
        // QTimer::singleShot, so the answer is never written inside the readyRead handler itself.
        int delayMs = 0;
        bool drip = false;        // sends the answer a byte every 50 ms
        bool hangUp = false;      // closes the connection without answering
        QByteArray location = {}; // a redirect there, with the request's query appended
        QByteArray contentType = "text/xml; charset=utf-8";
        // When set: the body over and over, with no length, as fast as the
        // client takes it, until this many bytes (a bound for the test's sake)
        // or the client gives up.
        qint64 endlessBytes = 0;
    };

    // A registered answer for `number`: %1 takes the number and %2 the day it was registered
    // since, filled in that order by arg().
    static QByteArray listed(const QString& number, const QString& since = QStringLiteral("12.1.2024")) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                              "<doklady_neplatne posl_zmena=\"5.3.2024\" pristi_zmeny=\"6.3.2024\">"
                              "<dotaz typ=\"OP\" cislo=\"%1\" serie=\"\"/>"
                              "<odpoved aktualizovano=\"5.3.2024\" evidovano=\"ano\" evidovano_od=\"%2\"/>"
                              "</doklady_neplatne>")
            .arg(number, since)
            .toUtf8();
    }
    // The same document shape as listed(), with the registered flag set the other way and an empty
    // since-day.
    static QByteArray notListed(const QString& number) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                              "<doklady_neplatne posl_zmena=\"5.3.2024\" pristi_zmeny=\"6.3.2024\">"
                              "<dotaz typ=\"OP\" cislo=\"%1\" serie=\"\"/>"
                              "<odpoved aktualizovano=\"5.3.2024\" evidovano=\"ne\" evidovano_od=\"\"/>"
                              "</doklady_neplatne>")
            .arg(number)
            .toUtf8();
    }
    // An error document; `badQuery` selects which of the two attribute values is written, and
    // `text` becomes the element's content.
    static QByteArray error(const QString& text, bool badQuery = true) {
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><chyba spatny_dotaz=\"%1\">%2</chyba>")
            .arg(badQuery ? QStringLiteral("ano") : QStringLiteral("ne"), text)
            .toUtf8();
    }

    // Port 0 lets the system pick a free loopback port; initTestCase checks isListening before
    // anything relies on it. One newConnection signal can stand for several queued sockets, so the
    // handler drains nextPendingConnection until it returns null.
    StandInRegister() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }

    // Built from serverPort() each time, so it is only meaningful once listen() has succeeded.
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/neplatne-doklady/doklady.aspx").arg(serverPort()));
    }

    // QHash::insert replaces an earlier behaviour for the same number, so a test can re-answer a
    // number that an earlier test already set.
    void answer(const QString& number, const Behaviour& behaviour) { m_behaviours.insert(number, behaviour); }
    // Only the body is given; the status stays 200, the delay 0 and the content type XML, from the
    // defaults.
    void answerListed(const QString& number) { answer(number, {listed(number)}); }
    void answerNotListed(const QString& number) { answer(number, {notListed(number)}); }
    void setDefault(const Behaviour& behaviour) { m_default = behaviour; }
    // Answers a path (or a path with its exact query, "/x?a=1") whatever the document.
    void answerPath(const QString& pathAndQuery, const Behaviour& behaviour) {
        // A key without "?" matches any query on that path. A key with a query must match the
        // request's fully encoded query character for character.
        m_paths.insert(pathAndQuery, behaviour);
    }
    // The host and port without a path; the tests append kSourcePath to it to get the source URL
    // of the lists.
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

    // Counts every request whose head was answered, whichever table supplied the behaviour.
    int requests() const { return m_requests; }
    // Only requests that fell through to the lookup by number count here; requests matched by path
    // never do.
    int requestsFor(const QString& number) const { return m_perNumber.value(number); }
    // Keyed by the path without its query, so the three lists at kSourcePath all count under one
    // key.
    int requestsForPath(const QString& path) const { return m_perPath.value(path); }
    QUrlQuery lastQuery() const { return m_lastQuery; }
    QString lastPath() const { return m_lastPath; }

private:
    // Each socket gets its own heap buffer, freed when the socket is destroyed. The socket deletes
    // itself once disconnected. Only the first complete head on a connection is answered: the
    // "answered" property makes later readyRead calls, carrying a body or a pipelined request,
    // return at once.
    void serve(QTcpSocket* socket) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // The head counts as complete at the first blank line. Anything after it is gathered
            // into the buffer but never parsed.
            if (!buffer->contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            // The request line is split on single spaces; for a malformed line value(1) is empty,
            // which gives an empty URL, an empty path and an empty number.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QUrl target(QString::fromLatin1(requestLine.value(1)));
            m_lastPath = target.path();
            m_lastQuery = QUrlQuery(target);
            // Empty when the query has no "dotaz" item; such requests then count under the empty
            // string in m_perNumber.
            const QString number = m_lastQuery.queryItemValue(QStringLiteral("dotaz"));
            ++m_requests;
            ++m_perPath[m_lastPath];
            // The fully encoded query serves two purposes: it is the exact-match key together with
            // the path, and it is what a redirect appends to its Location.
            const QString query = target.query(QUrl::FullyEncoded);
            // For example, the path "/neplatne-doklady/ViewFile.aspx" with the query
            // "typ_dokladu=0" gives exactly the key that the register-copy tests register for the
            // first list. A request without a query gives "path?", which can only match a
            // path-only key in the next branch.
            const QString withQuery = m_lastPath + u'?' + query;
            Behaviour behaviour;
            if (m_paths.contains(withQuery)) {
                behaviour = m_paths.value(withQuery);
            } else if (m_paths.contains(m_lastPath)) {
                behaviour = m_paths.value(m_lastPath);
            } else {
                ++m_perNumber[number];
                // An unknown number gets m_default, which starts out as the not-listed answer for
                // an empty number.
                behaviour = m_behaviours.value(number, m_default);
            }
            // The client may disconnect during the delay, and deleteLater then destroys the
            // socket. QPointer turns that case into a null check instead of a dangling pointer.
            QPointer<QTcpSocket> guarded(socket);
            // The behaviour and the query are captured by value, so a test that changes the tables
            // during the delay does not alter an answer that is already scheduled.
            QTimer::singleShot(behaviour.delayMs, this, [this, guarded, behaviour, query] {
                if (guarded)
                    respond(guarded, behaviour, query);
            });
        });
    }

    void respond(QTcpSocket* socket, const Behaviour& behaviour, const QString& query) {
        if (behaviour.hangUp) {
            // abort() drops the connection at once and writes nothing, so the client sees a closed
            // connection with no HTTP response at all.
            socket->abort();
            return;
        }
        if (behaviour.endlessBytes > 0) {
            stream(socket, behaviour);
            return;
        }
        // For example, a location "/b" and a query "dotaz=1" give "Location: /b?dotaz=1". With an
        // empty query the location is sent unchanged.
        QByteArray location;
        if (!behaviour.location.isEmpty()) {
            location = "Location: " + behaviour.location +
                       (query.isEmpty() ? QByteArray() : "?" + query.toLatin1()) + "\r\n";
        }
        // Content-Length is taken from the body and "Connection: close" is sent, so a client never
        // reuses the connection for a second request that serve would ignore.
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(behaviour.status) +
                           " Stand-in\r\nContent-Type: " + behaviour.contentType + "\r\n" + location +
                           "Content-Length: " + QByteArray::number(behaviour.body.size()) +
                           "\r\nConnection: close\r\n\r\n" + behaviour.body;
        if (!behaviour.drip) {
            socket->write(reply);
            // disconnectFromHost closes only after the pending bytes are written, so the reply is
            // not cut short.
            socket->disconnectFromHost();
            return;
        }
        // The timer is a child of the socket and dies with it. The remaining bytes live on the
        // heap and are freed when the timer is destroyed. At one byte per 50 ms, a 300-byte reply
        // takes about 15 seconds.
        auto* timer = new QTimer(socket);
        auto* rest = new QByteArray(reply);
        connect(timer, &QObject::destroyed, [rest] { delete rest; });
        // The socket is the connection's context, so if the client goes away the socket is
        // destroyed and the ticks stop with it.
        connect(timer, &QTimer::timeout, socket, [socket, timer, rest] {
            socket->write(rest->left(1));
            rest->remove(0, 1);
            if (rest->isEmpty()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(50);
    }

    // No Content-Length is sent, so only the closing of the connection marks the end of the body.
    // The piece is the body repeated to at least 64 KiB, or "x" repeated when the body is empty,
    // so an empty body cannot leave the piece empty.
    static void stream(QTcpSocket* socket, const Behaviour& behaviour) {
        socket->write("HTTP/1.1 " + QByteArray::number(behaviour.status) + " Stand-in\r\nContent-Type: " +
                      behaviour.contentType + "\r\nConnection: close\r\n\r\n");
        QByteArray piece;
        while (piece.size() < 64 * 1024)
            piece += behaviour.body.isEmpty() ? QByteArray("x") : behaviour.body;
        // The counter is shared through shared_ptr because pump is copied both into the
        // bytesWritten connection and into the direct call below, and both copies must count the
        // same bytes.
        auto sent = std::make_shared<qint64>(0);
        const qint64 limit = behaviour.endlessBytes;
        auto pump = [socket, piece, sent, limit] {
            while (socket->bytesToWrite() < 1024 * 1024 && *sent < limit) {
                socket->write(piece);
                *sent += piece.size();
            }
            // Once the bound is reached the connection is closed after the queued bytes go out; a
            // client that reads slowly still receives them all.
            if (*sent >= limit)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

    // Answers by document number, set through answer(), answerListed() and answerNotListed().
    QHash<QString, Behaviour> m_behaviours;
    // Answers by path or by path with its query. They win over m_behaviours and skip the
    // per-number count.
    QHash<QString, Behaviour> m_paths;
    QHash<QString, int> m_perPath;
    // The answer for any number nobody set; setDefault replaces it.
    Behaviour m_default{notListed(QString())};
    int m_requests = 0;
    QHash<QString, int> m_perNumber;
    // Replaced by every request, including those answered by path.
    QUrlQuery m_lastQuery;
    QString m_lastPath;
};
