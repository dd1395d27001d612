#pragma once

#include "ConnectionGuard.h"
#include "MirroredLookup.h"
#include "OrderedResponses.h"
#include "RateLimiter.h"
#include "RegisterLookup.h"
#include "ServiceOptions.h"
#include "SiteContent.h"

#include <QElapsedTimer>
#include <QObject>

struct HttpRequest;
class HttpConnection;

// The maker's web service: the document check against the register of invalid
// documents, its result page and the help pages.
class ServiceServer : public QObject {
    Q_OBJECT
public:
    explicit ServiceServer(const ServiceOptions& options, QObject* parent = nullptr);
    ~ServiceServer() override;

    // Listens on the configured address and port (TLS when a certificate is given).
    bool start(QString* error);
    quint16 port() const { return m_port; }

    const RegisterLookup& lookup() const { return m_lookup; }
    MirroredLookup& mirroredLookup() { return m_check; }
    const ConnectionGuard& guard() const { return m_guard; }

private:
    friend class HttpConnection;
    void serve(QTcpSocket* socket);
    void handle(const HttpConnection& connection, const HttpRequest& request);
    void refuse(const HttpConnection& connection, HttpStatus status);
    QString clientOf(const HttpConnection& connection, const HttpRequest& request) const;
    // `query` as sent, percent-encoded.
    void dispatch(OrderedResponses::Ticket ticket, const QString& path, QByteArrayView query);
    void answerDocument(OrderedResponses::Ticket ticket, QByteArrayView query, bool page);

    ServiceOptions m_options;
    SiteContent m_site;
    RegisterLookup m_lookup;
    MirroredLookup m_check;
    RateLimiter m_limiter;
    ConnectionGuard m_guard;
    OrderedResponses m_responses;
    QElapsedTimer m_clock;
    GuardedTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};
