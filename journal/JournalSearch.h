#pragma once

#include "journal/Journal.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// Reads pages of the journal on a thread of its own, with its own
// connection, so that a filter that reads many rows never holds up the
// window. Only the newest request is answered: one asked while another
// waits replaces it.
class JournalSearch : public QThread {
    Q_OBJECT
public:
    // `path` is a journal a Journal has opened and checked.
    explicit JournalSearch(QString path, QObject* parent = nullptr);
    ~JournalSearch() override;

    // Asks for the rows `filter` finds (as Journal::entries()); found()
    // answers with the returned ticket, on the thread that asked.
    quint64 find(const QString& filter, int offset, int limit);

Q_SIGNALS:
    // `error` is the clerk's text of a failure, else empty.
    void found(quint64 ticket, const QList<JournalEntry>& rows, const QString& error);

protected:
    void run() override;

private:
    struct Request {
        quint64 ticket = 0;
        QString filter;
        int offset = 0;
        int limit = 0;
    };

    const QString m_path;
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::optional<Request> m_request; // guarded by m_mutex
    quint64 m_lastTicket = 0;         // guarded by m_mutex
    bool m_stop = false;              // guarded by m_mutex
};
