/*
 * Holds two helpers for the register copy's files: a non-blocking exclusive flock and a loop that
 * writes until every byte is taken.
 */
#include "FileWriting.h"

#include <QIODevice>

#include <sys/file.h>

bool lockInProgress(int handle) {
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0;
}

bool writeWhole(QIODevice& device, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = device.write(data, size);
        // A zero-length write counts as a failure, so the loop cannot spin without making
        // progress.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
