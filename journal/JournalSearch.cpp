#include "journal/JournalSearch.h"

#include <QAtomicInteger>
#include <QDir>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUrl>

namespace {

// How often a read that finds the journal locked is tried again (each try
// waits for the lock a quarter of a second in SQLite).
constexpr int kBusyTries = 40;

} // namespace

JournalSearch::JournalSearch(QString path, QObject* parent) : QThread(parent), m_path(std::move(path)) {}

JournalSearch::~JournalSearch() {
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    wait();
}

quint64 JournalSearch::find(const QString& filter, int offset, int limit) {
    quint64 ticket = 0;
    {
        QMutexLocker lock(&m_mutex);
        ticket = ++m_lastTicket;
        m_request = Request{ticket, filter, offset, limit};
        m_wake.wakeAll();
    }
    if (!isRunning())
        start(QThread::LowPriority);
    return ticket;
}

void JournalSearch::run() {
    static QAtomicInteger<int> serial;
    const QString connection = QStringLiteral("journal-search-%1").arg(serial.fetchAndAddRelaxed(1));
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_request && !m_stop)
                m_wake.wait(&m_mutex);
            if (m_stop)
                break;
            request = std::move(*m_request);
            m_request.reset();
        }
        QList<JournalEntry> rows;
        QString error;
        {
            // Opened for each request and closed after it: an idle window
            // keeps no connection, so the program's own closes the journal
            // whole when it ends.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            // Opened without making the file: a journal set aside meanwhile
            // must not leave an empty one in its place.
            db.setDatabaseName(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?mode=rw"));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=250;QSQLITE_OPEN_URI"));
            for (int tries = 1;; ++tries) {
                try {
                    if (!db.isOpen() && !db.open())
                        throw JournalError(JournalError::Problem::Unusable,
                                           QStringLiteral("Deník vydaných čísel %1 nelze otevřít (%2)")
                                               .arg(QDir::toNativeSeparators(m_path), db.lastError().text()));
                    rows =
                        Journal::entries(connection, m_path, request.filter, request.offset, request.limit);
                    error.clear();
                } catch (const JournalError& e) {
                    error = e.message();
                    QMutexLocker lock(&m_mutex);
                    // A newer request makes this one moot; a lock is waited for.
                    if (e.problem() == JournalError::Problem::Busy && tries < kBusyTries && !m_request &&
                        !m_stop)
                        continue;
                }
                break;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        QMetaObject::invokeMethod(
            this,
            [this, ticket = request.ticket, rows = std::move(rows), error] {
                emit found(ticket, rows, error);
            },
            Qt::QueuedConnection);
    }
}
