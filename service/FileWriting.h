#pragma once

#include <QtGlobal>

class QIODevice;

// Writing the files of the register copy's folder.

// A file being written there is held under an advisory lock for as long as
// it is open: what is left unlocked belongs to a process that died, and the
// next start removes it.
bool lockInProgress(int handle);

// Writes all of `data` to an unbuffered device, or fails with the system's
// reason in the device's errorString(). A write the system cuts short (a
// full disk, a file size limit) reports no error of its own; the write of
// the rest fails and says why.
bool writeWhole(QIODevice& device, const char* data, qint64 size);
