#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

// One HTTP GET with limits, as the program asks for it. The Qt Network code
// behind it lives in a module of its own (netmodule/), loaded at the first
// request, so that a start that never goes online does not load the network
// libraries. Nothing here is a QObject and nothing is defined out of line:
// the module must need no symbol of the program.

struct HttpGetRequest {
    enum class Redirects {
        SameOrigin, // followed only within the same scheme, host and port
        NoLessSafe  // followed anywhere except from TLS to plain HTTP
    };
    QUrl url;
    Redirects redirects = Redirects::SameOrigin;
    int maxRedirects = -1;       // -1: the library's own limit
    int deadlineMs = -1;         // from the request to the last byte; never extended; -1: none
    qint64 maxBodyBytes = -1;    // a longer body is cut off unread; -1: no limit
    bool statusSuffices = false; // done as soon as a status arrives; the body is not read
};

struct HttpGetResult {
    enum class Kind {
        Answer,    // a 2xx status; `body` is exactly what was sent
        HttpError, // another status, or a redirect that was not followed; `body` is its page
        Failure,   // no answer: no network, name not found, TLS failure, time-out, no module
        Oversized  // the body is longer than allowed; cut off, `body` stays empty
    };
    Kind kind = Kind::Failure;
    int status = 0; // 0 when no status arrived
    QByteArray body;
    QString errorText;
};

class HttpGet {
public:
    using Done = std::function<void(const HttpGetResult&)>;
    virtual ~HttpGet() = default;
    // Sends the request and drops one still under way. `done` runs once, on
    // this thread, never from inside get(), unless cancel() comes first.
    virtual void get(const HttpGetRequest& request, Done done) = 0;
    // Drops the request under way; its `done` never runs.
    virtual void cancel() = 0;
};

// The module's one entry point. It returns nothing when the module was built
// for another version of this interface.
inline constexpr int kHttpGetInterfaceVersion = 1;
extern "C" HttpGet* lorvena_net_create_http_get(int interfaceVersion);
inline constexpr char kHttpGetFactoryName[] = "lorvena_net_create_http_get";
