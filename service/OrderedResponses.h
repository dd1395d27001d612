#pragma once

#include "HttpProtocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

#include <deque>
#include <unordered_map>

class QTcpSocket;

struct Reply {
    HttpStatus status = HttpStatus::Ok;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Answers on one connection go out in the order the requests came, even when
// a later request is answered before an earlier one waiting for the register.
// A connection that closes takes its unanswered requests with it; answers
// that come afterwards are dropped. An answer marked to close the connection
// closes it once written.
class OrderedResponses : public QObject {
    Q_OBJECT
public:
    using Ticket = quint64;
    static constexpr int kMaxWaitingPerConnection = 32;

    explicit OrderedResponses(QObject* parent = nullptr);

    // 0 when the connection already has too many requests waiting (it is then closed).
    Ticket enqueue(QTcpSocket* socket, bool headOnly, HttpConnectionMode mode);
    void answer(Ticket ticket, const Reply& reply);
    int waiting() const { return static_cast<int>(m_connectionOf.size()); }

Q_SIGNALS:
    // Every request that came on the socket has its answer written.
    void allAnswered(QTcpSocket* socket);

private:
    struct Slot {
        Ticket ticket = 0;
        bool headOnly = false;
        HttpConnectionMode mode = HttpConnectionMode::KeepAlive;
        bool ready = false;
        QByteArray bytes;
    };
    struct Queue {
        bool plain = true; // not TLS: answers may go straight to the system
        std::deque<Slot> pending;
    };
    void flush(QTcpSocket* socket);

    Ticket m_next = 1;
    std::unordered_map<QTcpSocket*, Queue> m_queues;
    QHash<Ticket, QTcpSocket*> m_connectionOf;
};
