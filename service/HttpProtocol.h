#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QVarLengthArray>

#include <utility>

// The few parts of HTTP/1.1 the service speaks: short GET and HEAD requests
// read off a connection in whole chunks, and answers with a known length.

enum class HttpStatus {
    Ok = 200,
    BadRequest = 400,
    NotFound = 404,
    MethodNotAllowed = 405,
    PayloadTooLarge = 413,
    UriTooLong = 414,
    TooManyRequests = 429,
    RequestHeaderFieldsTooLarge = 431,
    NotImplemented = 501,
    HttpVersionNotSupported = 505,
};

QByteArrayView reasonPhrase(HttpStatus status);

// The parts are views into `head`, a copy of the request head that a request
// shares with its copies: one allocation for the whole request.
struct HttpRequest {
    QByteArray head;
    QByteArrayView method;
    // The path and the query (without its '?') as sent, still percent-encoded;
    // an absolute target ("http://host/path") gives only its path and query.
    QByteArrayView path;
    QByteArrayView query;
    int minorVersion = 1;
    // Whether the client keeps the connection after the answer.
    bool keepAlive = true;
    QVarLengthArray<std::pair<QByteArrayView, QByteArrayView>, 16> headers;

    // The first header of that name (case-insensitive), null when absent.
    QByteArrayView header(QByteArrayView name) const;
};

// Takes requests off the bytes a connection delivers, in whatever pieces they
// come. Strict: anything that is not a well-formed request ends the
// connection with an error status, since where the next request would start
// is then unknown. Bounded: a request head or body over the limit fails
// without the bytes being kept.
class HttpRequestReader {
public:
    struct Limits {
        qsizetype maxHeadBytes = 64 * 1024;
        qint64 maxBodyBytes = 64 * 1024;
        int maxHeaders = 100;
    };
    enum class Result { NeedMore, Request, Failed };

    explicit HttpRequestReader(const Limits& limits) : m_limits(limits) {}

    void append(QByteArrayView bytes);
    // Room for `size` more bytes at the end of the input; `commit` says how
    // many of them were filled. Lets a socket read straight into the buffer.
    char* reserve(qsizetype size);
    void commit(qsizetype filled);

    // The next whole request (head and any body, which is skipped), or
    // NeedMore, or Failed with `failure()` telling the status to answer.
    // After a failure it stays failed.
    Result next(HttpRequest* request);
    HttpStatus failure() const { return m_failure; }
    // Bytes received and not yet taken as part of a request.
    qsizetype pending() const { return m_input.size() - m_start; }

private:
    Result fail(HttpStatus status);
    Result needMore();
    bool parseHead(const char* begin, const char* end, HttpRequest* request, qint64* bodyLength,
                   HttpStatus* status) const;

    Limits m_limits;
    QByteArray m_input;
    qsizetype m_start = 0;   // where the unread input begins
    qsizetype m_scanned = 0; // how far from m_start the end of the head was looked for
    qsizetype m_reservedAt = 0;
    // A request whose head has come, waiting for the end of its body.
    bool m_inBody = false;
    qint64 m_bodyLeft = 0;
    HttpRequest m_request;
    bool m_failed = false;
    HttpStatus m_failure = HttpStatus::BadRequest;
};

// How an answer ends the exchange on its connection.
enum class HttpConnectionMode {
    KeepAlive,       // HTTP/1.1, the default: nothing to say
    KeepAliveHttp10, // an HTTP/1.0 client that asked to keep the connection
    Close,           // the service closes the connection after this answer
};

// The bytes of an answer: status line, Content-Type, Content-Length, the
// given headers in their order, and the body unless the request was HEAD.
QByteArray httpResponse(HttpStatus status, const QByteArray& contentType, const QByteArray& body,
                        const QList<QPair<QByteArray, QByteArray>>& headers, bool headOnly,
                        HttpConnectionMode mode);
