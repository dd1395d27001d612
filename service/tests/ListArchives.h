#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <functional>

// Zip archives of the register's lists, made the way the tests and the
// benchmark need them.

// A zip writer appending what it writes to `out`.
inline archive* zipWriterInto(QByteArray& out) {
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_set_bytes_in_last_block(zip, 1);
    archive_write_open(
        zip, &out, nullptr,
        [](archive*, void* client, const void* buffer, size_t size) -> la_ssize_t {
            static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer), qsizetype(size));
            return la_ssize_t(size);
        },
        nullptr);
    return zip;
}

// Starts a regular file of `size` bytes; the caller frees the entry after its data.
inline archive_entry* writeEntryHeader(archive* zip, const QString& name, qint64 size) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.toUtf8().constData());
    archive_entry_set_size(entry, size);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(zip, entry);
    return entry;
}
inline QByteArray zipOf(const QList<QPair<QString, QByteArray>>& files) {
    QByteArray out;
    archive* zip = zipWriterInto(out);
    for (const auto& [name, content] : files) {
        archive_entry* entry = writeEntryHeader(zip, name, content.size());
        archive_write_data(zip, content.constData(), size_t(content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
    return out;
}

inline QByteArray zipOf(const QString& name, const QByteArray& content) {
    return zipOf({{name, content}});
}

// A zip of one file `size` bytes long, its content given piece by piece by
// `next` (which appends at least a byte to what it is given) and written as it
// comes: a long list or a zip bomb never has to be in memory here.
inline QByteArray zipStreamed(const QString& name, qint64 size,
                              const std::function<void(QByteArray&)>& next) {
    QByteArray out;
    archive* zip = zipWriterInto(out);
    archive_entry* entry = writeEntryHeader(zip, name, size);
    QByteArray piece;
    for (qint64 written = 0; written < size;) {
        piece.clear();
        while (piece.size() < 1024 * 1024)
            next(piece);
        const qint64 length = qMin<qint64>(piece.size(), size - written);
        archive_write_data(zip, piece.constData(), size_t(length));
        written += length;
    }
    archive_entry_free(entry);
    archive_write_close(zip);
    archive_write_free(zip);
    return out;
}

// A zip bomb: `block` over and over, cut where the size ends.
inline QByteArray zipOfRepeated(const QString& name, const QByteArray& block, qint64 size) {
    return zipStreamed(name, size, [&block](QByteArray& piece) { piece += block; });
}
