#include "OrderedResponses.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

#include <cerrno>

namespace {

// Hands the answer to the system at once when nothing waits before it: the
// socket's own write would first buffer it and arm a write notifier only to
// disarm it again, which costs more than the rest of a cached answer. What the
// system does not take now goes through the socket as usual.
void write(QTcpSocket* socket, bool plain, const QByteArray& bytes) {
    qsizetype sent = 0;
    if (plain && socket->bytesToWrite() == 0) {
        while (sent < bytes.size()) {
            const ssize_t n = ::send(int(socket->socketDescriptor()), bytes.constData() + sent,
                                     size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break; // full, or failed: the socket finds out which
        }
    }
    if (sent < bytes.size()) {
        socket->write(bytes.constData() + sent, bytes.size() - sent);
        socket->flush();
    }
}

} // namespace

OrderedResponses::OrderedResponses(QObject* parent) : QObject(parent) {}

OrderedResponses::Ticket OrderedResponses::enqueue(QTcpSocket* socket, bool headOnly,
                                                   HttpConnectionMode mode) {
    auto it = m_queues.find(socket);
    if (it == m_queues.end()) {
        it = m_queues.emplace(socket, Queue{qobject_cast<QSslSocket*>(socket) == nullptr, {}}).first;
        connect(socket, &QObject::destroyed, this, [this, socket] {
            const auto gone = m_queues.find(socket);
            if (gone == m_queues.end())
                return;
            for (const Slot& slot : gone->second.pending)
                m_connectionOf.remove(slot.ticket);
            m_queues.erase(gone);
        });
    }
    if (static_cast<int>(it->second.pending.size()) >= kMaxWaitingPerConnection) {
        socket->abort();
        return 0;
    }
    const Ticket ticket = m_next++;
    Slot slot;
    slot.ticket = ticket;
    slot.headOnly = headOnly;
    slot.mode = mode;
    it->second.pending.push_back(std::move(slot));
    m_connectionOf.insert(ticket, socket);
    return ticket;
}

void OrderedResponses::answer(Ticket ticket, const Reply& reply) {
    QTcpSocket* socket = m_connectionOf.value(ticket);
    if (!socket)
        return;
    for (Slot& slot : m_queues[socket].pending) {
        if (slot.ticket == ticket) {
            slot.ready = true;
            slot.bytes = httpResponse(reply.status, reply.contentType, reply.body, reply.headers,
                                      slot.headOnly, slot.mode);
            break;
        }
    }
    flush(socket);
}

void OrderedResponses::flush(QTcpSocket* socket) {
    auto it = m_queues.find(socket);
    if (it == m_queues.end())
        return;
    std::deque<Slot>& queue = it->second.pending;
    const bool plain = it->second.plain;
    bool sent = false;
    bool close = false;
    while (!close && !queue.empty() && queue.front().ready) {
        Slot slot = std::move(queue.front());
        queue.pop_front();
        m_connectionOf.remove(slot.ticket);
        // A client that has gone gets nothing; its socket object goes later.
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            write(socket, plain, slot.bytes);
            sent = true;
        }
        close = slot.mode == HttpConnectionMode::Close;
    }
    if (!sent)
        return;
    if (close) {
        // Nothing after this answer is for this connection; the socket closes
        // once the answer is written.
        for (const Slot& slot : queue)
            m_connectionOf.remove(slot.ticket);
        queue.clear();
        socket->disconnectFromHost();
        return;
    }
    if (queue.empty())
        Q_EMIT allAnswered(socket);
}
