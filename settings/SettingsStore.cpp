#include "settings/SettingsStore.h"

#include "base/AnsiText.h"
#include "base/AppError.h"
#include "base/Conversion.h"
#include "base/DurableFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QStringList>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <time.h>
#endif

namespace {

using DurableFile::unableToWrite;

// What tells one state of a file from another without reading it: a write
// in place changes the size or the times, a replace the identity.
struct FileStamp {
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // in the ticks of the file system's clock
    qint64 changed = 0;
    bool operator==(const FileStamp&) const = default;
};

#ifdef Q_OS_WIN
// Times in the file system's own unit: 100 ns since 1601.
constexpr qint64 kTicksPerSecond = 10'000'000;

std::optional<FileStamp> stampOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    return FileStamp{qint64(info.dwVolumeSerialNumber),
                     qint64((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow),
                     qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
                     qint64(basic.LastWriteTime.QuadPart), qint64(basic.ChangeTime.QuadPart)};
}

qint64 wallClockTicks() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return qint64((quint64(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}
#else
constexpr qint64 kTicksPerSecond = 1'000'000'000;

FileStamp stampOf(const struct stat& st) {
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * kTicksPerSecond + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * kTicksPerSecond + st.st_ctim.tv_nsec};
}

qint64 wallClockTicks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec;
}
#endif

// The file's stamp now; none where it is missing.
std::optional<FileStamp> stampOf(const QString& path) {
#ifdef Q_OS_WIN
    // Asking for the attributes only takes no share of the file: a writer
    // replacing it meanwhile is not refused.
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                    FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileStamp> stamp = stampOf(handle);
    CloseHandle(handle);
    return stamp;
#else
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
#endif
}

std::optional<FileStamp> stampOf(QFile& open) {
#ifdef Q_OS_WIN
    return stampOf(reinterpret_cast<HANDLE>(_get_osfhandle(open.handle())));
#else
    struct stat st {};
    if (::fstat(open.handle(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
#endif
}

std::atomic<qint64> g_fileReads{0};
std::atomic<qint64> g_parses{0};
std::atomic<quint64> g_batchVersions{0};

// Reads the file; a missing file is an empty one. The stamp, where asked
// for, is taken after the read from the file read.
QByteArray readBytes(const QString& path, std::optional<FileStamp>* stamp = nullptr) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (file.size() > SettingsStore::kMaxFileSize)
        throw AppError(QStringLiteral("Soubor nastavení %1 je příliš velký (%2 bajtů), nejde o soubor "
                                      "nastavení programu Lorvena.")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(file.size()));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    // No larger than the file: a buffer of the largest size allowed would cost
    // more than the read itself.
    QByteArray bytes = file.read(file.size() + 1);
    ++g_fileReads;
    if (stamp)
        *stamp = stampOf(file);
    return bytes;
}

// The lines of a text without their line ends (LF, or CR LF); a line end at
// the very end starts no further line. The lines are views into the text.
QList<QStringView> splitLines(const QString& text) {
    QList<QStringView> lines;
    const QStringView all(text);
    qsizetype start = 0;
    while (start <= all.size() && !all.isEmpty()) {
        const qsizetype end = all.indexOf(u'\n', start);
        QStringView line = all.mid(start, (end < 0 ? all.size() : end) - start);
        if (end < 0 && line.isEmpty())
            break;
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line);
        if (end < 0)
            break;
        start = end + 1;
    }
    return lines;
}

// A section header: "[name]" after leading blanks; returns false otherwise.
bool sectionName(QStringView line, QString& name) {
    const QStringView t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed().toString();
    return true;
}

// A key line "name=value"; returns false for lines without "=".
bool keyLine(QStringView line, QString& key, QString& value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed().toString();
    value = line.mid(eq + 1).trimmed().toString();
    return true;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line breaks in a value would split it into a second, bogus key.
QString oneLine(QString value) {
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

struct SettingsStore::Pending {
    std::unique_ptr<QLockFile> lock;
    std::shared_ptr<const Parsed> base; // the file's parse, while the text is still before
    quint64 version = 0;                // 0: the text is still before; each change a new number
    // The file's text and the text with the writes so far, decoded at the
    // first write that changes anything.
    bool decoded = false;
    QString before;
    QString text;

    void decode();
};

// The sections and keys of one text, in file order, as the reads see them.
// Values stay in the bytes until asked for: a large file costs little more
// than its bytes and its key names.
struct SettingsStore::Parsed {
    struct Entry {
        QString key;
        qsizetype from = 0; // the bytes of its line
        qsizetype size = 0;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    QByteArray bytes; // the file's bytes (or the text of a batch under way, as UTF-8)
    bool utf8 = false;
    bool fromFile = false;
    bool crlfOnly = true; // every line ends in CR LF, the last one too
    quint64 batchVersion = 0;
    QList<Section> sections;

    QString line(qsizetype from, qsizetype size) const {
        const QByteArray raw = QByteArray::fromRawData(bytes.constData() + from, size);
        return utf8 ? QString::fromUtf8(raw) : AnsiText::decodeWindows1250(raw);
    }

    // Lines end at LF; a CR before it belongs to the line end.
    void parse() {
        static const QByteArray bom("\xEF\xBB\xBF", 3);
        qsizetype start = 0;
        if (fromFile) {
            utf8 = bytes.startsWith(bom);
            start = utf8 ? bom.size() : 0;
        }
        QString name, k, v;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            const qsizetype next = end < 0 ? bytes.size() : end + 1;
            if (end < 0) {
                end = bytes.size();
                crlfOnly = false;
            }
            const bool cr = end > start && bytes.at(end - 1) == '\r';
            crlfOnly = crlfOnly && cr;
            const qsizetype size = end - start - (cr ? 1 : 0);
            // Most lines are keys: only the name before the "=" is decoded
            // ("=" and "[" are single bytes in both encodings, never part of
            // a character). A line whose first non-blank is "[" is a section
            // header even with an "=" in it, and is read whole.
            const char* at = bytes.constData() + start;
            const void* eq = std::memchr(at, '=', size_t(size));
            if (eq) {
                const QString key = line(start, static_cast<const char*>(eq) - at).trimmed();
                if (!key.startsWith(u'[')) {
                    if (!sections.isEmpty())
                        sections.last().entries.append({key, start, size});
                    start = next;
                    continue;
                }
            }
            const QString text = line(start, size);
            if (sectionName(text, name))
                sections.append({name, {}});
            else if (!sections.isEmpty() && keyLine(text, k, v))
                sections.last().entries.append({k, start, size});
            start = next;
        }
    }
};

void SettingsStore::Pending::decode() {
    if (decoded)
        return;
    before = AnsiText::decode(base->bytes);
    text = before;
    decoded = true;
}

SettingsStore::SettingsStore(QString path) : m_path(std::move(path)) {}

qint64 SettingsStore::fileReads() {
    return g_fileReads;
}

qint64 SettingsStore::parses() {
    return g_parses;
}

SettingsStore::~SettingsStore() = default;

namespace {

// The last parses of the files read, shared by all handles of the process.
struct CachedFile {
    QString path;
    std::optional<FileStamp> stamp;
    // The stamp alone vouches for the bytes: the file had not been changed
    // for two seconds when they were read. A change after the read then has a
    // later time even where the file system keeps times in whole seconds (or
    // two); a change within the same tick as the last one could keep the
    // size and every time, and is caught only by the bytes.
    bool settled = false;
    std::shared_ptr<const void> parsed;
};

constexpr qint64 kSettledTicks = 2 * kTicksPerSecond;
constexpr qsizetype kCachedFiles = 4;

QMutex g_cacheLock;
QList<CachedFile> g_cache; // the latest first

} // namespace

std::shared_ptr<const SettingsStore::Parsed> SettingsStore::fromFile() const {
    const std::optional<FileStamp> now = stampOf(m_path);
    QMutexLocker locker(&g_cacheLock);
    qsizetype at = 0;
    while (at < g_cache.size() && g_cache[at].path != m_path)
        ++at;
    if (at == g_cache.size()) {
        g_cache.prepend({m_path, std::nullopt, false, nullptr});
        if (g_cache.size() > kCachedFiles)
            g_cache.removeLast();
    } else {
        g_cache.move(at, 0);
    }
    CachedFile& cached = g_cache.first();
    auto known = std::static_pointer_cast<const Parsed>(cached.parsed);
    if (known && cached.settled && now && cached.stamp == now)
        return known;

    const qint64 readAt = wallClockTicks();
    std::optional<FileStamp> stamp;
    QByteArray bytes = readBytes(m_path, &stamp);
    if (!known || known->bytes != bytes) {
        auto made = std::make_shared<Parsed>();
        made->fromFile = true;
        made->bytes = std::move(bytes);
        made->parse();
        ++g_parses;
        known = std::move(made);
    }
    cached.parsed = known;
    cached.stamp = stamp;
    cached.settled =
        stamp && stamp->modified < readAt - kSettledTicks && stamp->changed < readAt - kSettledTicks;
    return known;
}

const SettingsStore::Parsed& SettingsStore::parsed() const {
    if (m_pending) {
        if (m_pending->version == 0 && m_pending->base) {
            m_parsed = m_pending->base;
            return *m_parsed;
        }
        if (!m_parsed || m_parsed->fromFile || m_parsed->batchVersion != m_pending->version) {
            auto made = std::make_shared<Parsed>();
            made->batchVersion = m_pending->version;
            made->bytes = m_pending->text.toUtf8();
            made->utf8 = true;
            made->parse();
            m_parsed = std::move(made);
        }
        return *m_parsed;
    }
    m_parsed = fromFile();
    return *m_parsed;
}

QString SettingsStore::ReadString(const QString& section, const QString& key,
                                  const QString& defaultValue) const {
    const Parsed& file = parsed();
    for (const Parsed::Section& s : file.sections) {
        // The first section of a name is the one that counts, as in Windows.
        if (!sameName(s.name, section))
            continue;
        for (const Parsed::Entry& e : s.entries) {
            if (!sameName(e.key, key))
                continue;
            QString k, v;
            keyLine(file.line(e.from, e.size), k, v);
            return v.left(kMaxValueLength);
        }
        break;
    }
    return defaultValue;
}

int SettingsStore::ReadInt(const QString& section, const QString& key, const QString& defaultValue) const {
    return strToInt(ReadString(section, key, defaultValue));
}

namespace {

// The file text with one value set: the key keeps its place (and spelling),
// a new key goes after the last line of its section, a new section at the end.
QString withValue(const QString& before, const QString& section, const QString& key, const QString& value) {
    const QList<QStringView> lines = splitLines(before);
    const QString entry = key + u'=' + oneLine(value);

    qsizetype sectionStart = -1; // index of the header line
    qsizetype insertAt = -1;     // after the last non-blank line of the section
    qsizetype replaceAt = -1;    // the key's own line
    QString replacement;
    QString name, k, v;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (sectionName(lines[i], name)) {
            if (sectionStart >= 0)
                break;
            if (sameName(name, section)) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (keyLine(lines[i], k, v) && sameName(k, key)) {
            replaceAt = i;
            replacement = k + u'=' + oneLine(value);
            break;
        }
        if (!lines[i].trimmed().isEmpty())
            insertAt = i + 1;
    }
    const bool insert = replaceAt < 0 && sectionStart >= 0;

    QString out;
    out.reserve(before.size() + section.size() + entry.size() + replacement.size() + 2 * lines.size() + 8);
    auto put = [&out](QStringView line) {
        out += line;
        out += QLatin1String("\r\n");
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (insert && i == insertAt)
            put(entry);
        put(i == replaceAt ? QStringView(replacement) : lines[i]);
    }
    if (insert && insertAt == lines.size())
        put(entry);
    if (sectionStart < 0) {
        put(QString(u'[' + section + u']'));
        put(entry);
    }
    return out;
}

void checkWritable(const QString& path) {
    const QFileInfo info(path);
    // A file marked read-only is refused even for an administrator, as on Windows.
    if (!info.absoluteDir().exists() ||
        (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))))
        throw AppError(unableToWrite(path));
}

std::unique_ptr<QLockFile> lockFor(const QString& path) {
    const QString lockPath = path + QStringLiteral(".lock");
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(10000);
    QElapsedTimer waited;
    waited.start();
    while (!lock->tryLock(100)) {
        if (waited.elapsed() >= 5000)
            throw AppError(unableToWrite(path));
        // A lock file that names no owner was left by a program that ended
        // between making it and writing it (it writes both at once, so a
        // live one never leaves it so for long); Qt would wait out its age.
        qint64 pid = 0;
        QString host, application;
        if (lock->error() == QLockFile::LockFailedError && !lock->getLockInfo(&pid, &host, &application) &&
            QFileInfo(lockPath).lastModified().msecsTo(QDateTime::currentDateTime()) > 1000)
            lock->removeStaleLockFile();
    }
#ifndef Q_OS_WIN
    // Like every file in the data directory, its owner's alone.
    QFile::setPermissions(lockPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    return lock;
}

void replaceFile(const QString& path, const QString& before, const QString& text) {
    // Rewriting identical bytes would only cost a flush to disk.
    if (text == before && QFileInfo::exists(path))
        return;
    DurableFile::replace(path, AnsiText::encode(text));
}

} // namespace

// Whether setting the value would give the text back unchanged: the key's
// line already reads so, and every line ends as a write leaves it. Spares
// rebuilding a large file to learn that.
bool SettingsStore::leavesAsItIs(const Parsed& text, const QString& section, const QString& key,
                                 const QString& value) {
    if (!text.crlfOnly)
        return false;
    for (const Parsed::Section& s : text.sections) {
        if (!sameName(s.name, section))
            continue;
        for (const Parsed::Entry& e : s.entries) {
            if (!sameName(e.key, key))
                continue;
            const QString line = text.line(e.from, e.size);
            QString k, v;
            keyLine(line, k, v);
            return line == k + u'=' + oneLine(value);
        }
        return false;
    }
    return false;
}

void SettingsStore::WriteString(const QString& section, const QString& key, const QString& value) {
    if (m_pending) {
        if (leavesAsItIs(parsed(), section, key, value))
            return;
        m_pending->decode();
        QString text = withValue(m_pending->text, section, key, value);
        // A value written as it stands keeps the parse of the text.
        if (text != m_pending->text) {
            m_pending->text = std::move(text);
            m_pending->version = ++g_batchVersions;
        }
        return;
    }
    checkWritable(m_path);
    // A value the file holds already needs neither the write nor the lock
    // (taking it costs a flush to disk): the file as read now is what the
    // write would leave, and whoever writes after it also would after the write.
    if (leavesAsItIs(*fromFile(), section, key, value) && QFileInfo::exists(m_path))
        return;
    const auto lock = lockFor(m_path);
    // As read now (the parse shared by the reads tells whether the file changed).
    const std::shared_ptr<const Parsed> file = fromFile();
    if (leavesAsItIs(*file, section, key, value) && QFileInfo::exists(m_path))
        return;
    const QString before = AnsiText::decode(file->bytes);
    replaceFile(m_path, before, withValue(before, section, key, value));
}

SettingsStore::Batch::Batch(SettingsStore& store) : m_store(store) {
    if (store.m_pending)
        return; // nested: the outer batch writes
    checkWritable(store.m_path);
    auto pending = std::make_unique<Pending>();
    pending->lock = lockFor(store.m_path);
    pending->base = store.fromFile();
    store.m_pending = std::move(pending);
    m_owner = true;
}

void SettingsStore::Batch::commit() {
    if (!m_owner)
        return;
    m_owner = false;
    const std::unique_ptr<Pending> pending = std::move(m_store.m_pending);
    // Nothing changed: the file stays (as replaceFile would leave it).
    if (pending->version == 0 && QFileInfo::exists(m_store.m_path))
        return;
    pending->decode();
    replaceFile(m_store.m_path, pending->before, pending->text);
}

SettingsStore::Batch::~Batch() {
    // Only commit() writes, so that its failure always reaches the caller;
    // a batch left without it (an error on the way) writes nothing.
    if (m_owner)
        m_store.m_pending.reset();
}
