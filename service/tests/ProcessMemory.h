#pragma once

#include <QByteArray>
#include <QFile>

// This process's resident memory as Linux counts it, for the tests and the
// benchmark that bound what one step may take.
namespace ProcessMemory {

// A "Vm...:" line of /proc/self/status in bytes; -1 where there is none.
inline qint64 status(const char* field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field)) {
            bool ok = false;
            const qint64 kib =
                line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong(&ok);
            return ok ? kib * 1024 : -1;
        }
    }
    return -1;
}

inline qint64 resident() {
    return status("VmRSS:");
}

// The most that was resident since the start or the last resetPeak().
inline qint64 peak() {
    return status("VmHWM:");
}

// Sets the peak back to what is resident now; false where the system cannot.
inline bool resetPeak() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1 && file.flush();
}

} // namespace ProcessMemory
