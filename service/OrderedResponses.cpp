#include "OrderedResponses.h"

#include <QTcpSocket>

OrderedResponses::OrderedResponses(QObject* parent) : QObject(parent) {}

OrderedResponses::Ticket OrderedResponses::enqueue(QTcpSocket* socket, bool headOnly,
                                                   HttpConnectionMode mode) {
    auto it = m_queues.find(socket);
    if (it == m_queues.end()) {
        it = m_queues.emplace(socket, std::deque<Slot>()).first;
        connect(socket, &QObject::destroyed, this, [this, socket] {
            const auto gone = m_queues.find(socket);
            if (gone == m_queues.end())
                return;
            for (const Slot& slot : gone->second)
                m_connectionOf.remove(slot.ticket);
            m_queues.erase(gone);
        });
    }
    if (static_cast<int>(it->second.size()) >= kMaxWaitingPerConnection) {
        socket->abort();
        return 0;
    }
    const Ticket ticket = m_next++;
    Slot slot;
    slot.ticket = ticket;
    slot.headOnly = headOnly;
    slot.mode = mode;
    it->second.push_back(std::move(slot));
    m_connectionOf.insert(ticket, socket);
    return ticket;
}

void OrderedResponses::answer(Ticket ticket, const Reply& reply) {
    QTcpSocket* socket = m_connectionOf.value(ticket);
    if (!socket)
        return;
    for (Slot& slot : m_queues[socket]) {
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
    bool sent = false;
    bool close = false;
    while (!close && it != m_queues.end() && !it->second.empty() && it->second.front().ready) {
        Slot slot = std::move(it->second.front());
        it->second.pop_front();
        m_connectionOf.remove(slot.ticket);
        // A client that has gone gets nothing; its socket object goes later.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(slot.bytes);
            sent = true;
        }
        close = slot.mode == HttpConnectionMode::Close;
        it = m_queues.find(socket);
    }
    if (!sent)
        return;
    // Out now rather than at the next turn of the event loop.
    socket->flush();
    if (close) {
        // Nothing after this answer is for this connection; the socket closes
        // once the answer is written.
        if (it != m_queues.end()) {
            for (const Slot& slot : it->second)
                m_connectionOf.remove(slot.ticket);
            it->second.clear();
        }
        socket->disconnectFromHost();
        return;
    }
    if (it != m_queues.end() && it->second.empty())
        Q_EMIT allAnswered(socket);
}
