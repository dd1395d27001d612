#include "RegisterMirror.h"

#include "BoundedGet.h"
#include "FileWriting.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QNetworkRequest>
#include <QThread>
#include <QTimeZone>
#include <QUrlQuery>

#include <cerrno>
#include <limits>

struct RegisterMirror::Built {
    std::shared_ptr<const RegisterCopy> copy;
    QString error;
    QStringList warnings;
};

namespace {

// The temporary files of a download and of an index being written.
const QString kDownloadPrefix = QStringLiteral("stahovani-");

// The file a list is downloaded into: named at once, so that the folder
// shows what is being downloaded and a killed download leaves a file the
// next start finds on every file system (an unnamed temporary file would
// vanish on some and not on others); unbuffered, for a failing write to say
// why (see writeWhole()).
class DownloadFile : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    bool openForDownload() {
        if (!QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            return false;
        return !fileName().isEmpty();
    }
};

// Why a list that was read whole is still not taken, or nothing. Each of
// these is a well-formed archive that would make documents the register lists
// answer "not listed".
QString listRefusal(ListKind kind, const ListArchive& list, const RegisterCopy* current) {
    const QString name = listFileName(kind);
    const qint64 documents = qint64(list.entries.size());
    const qint64 before = current ? current->documents(kind) : 0;
    // A list cut short at its source, or a few documents said over and over.
    if (documents * 2 < before) {
        return QStringLiteral(
                   "%1 má %2 různých dokladů (v %3 řádcích), dosavadní kopie %4: méně než polovina")
            .arg(name)
            .arg(documents)
            .arg(list.documentLines)
            .arg(before);
    }
    // As many documents, but not the register's: invalid documents stay
    // listed for years, a day's list keeps nearly all of yesterday's.
    if (before > 0) {
        const qint64 kept = current->common(kind, list.entries);
        if (kept * 2 < before) {
            return QStringLiteral("%1 ponechává jen %2 z %3 dokladů dosavadní kopie: méně než polovina")
                .arg(name)
                .arg(kept)
                .arg(before);
        }
    }
    // The register names a document once; a list that repeats itself this
    // much is not its export, even when there is no copy to compare with.
    const qint64 repeated = list.documentLines - documents;
    if (repeated > 10 + list.documentLines / 10) {
        return QStringLiteral("%1: %2 z %3 řádků opakuje doklad, který už v seznamu je")
            .arg(name)
            .arg(repeated)
            .arg(list.documentLines);
    }
    return {};
}

} // namespace

RegisterMirror::RegisterMirror(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_network(this) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RegisterMirror::refresh);
}

RegisterMirror::~RegisterMirror() {
    delete m_get; // before the file it writes into
    if (m_thread) {
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
}

QString RegisterMirror::indexPath() const {
    return QDir(m_settings.directory).filePath(QString::fromLatin1(kIndexName));
}

QDateTime RegisterMirror::now() const {
    return m_settings.clock ? m_settings.clock() : QDateTime::currentDateTimeUtc();
}

qint64 RegisterMirror::ageMs(const RegisterCopy& copy) const {
    return copy.fetchedAt().msecsTo(now());
}

// A copy from the future (a clock set back) answers for nothing on its own.
bool RegisterMirror::fresh(const RegisterCopy& copy) const {
    const qint64 age = ageMs(copy);
    return age >= 0 && age < qint64(m_settings.maxAgeHours) * 3600 * 1000;
}

bool RegisterMirror::usableAsFallback(const RegisterCopy& copy) const {
    const qint64 age = ageMs(copy);
    return age >= 0 && age <= qint64(m_settings.fallbackDays) * 24 * 3600 * 1000;
}

void RegisterMirror::start() {
    if (!QDir().mkpath(m_settings.directory)) {
        qWarning("Kopie registru: složku %s nelze vytvořit: %s", qPrintable(m_settings.directory),
                 qPrintable(qt_error_string(errno)));
    }
    removeLeftovers();
    if (QFile::exists(indexPath())) {
        QString error;
        m_copy = RegisterCopy::open(indexPath(), &error);
        if (m_copy) {
            qInfo("Kopie registru ze dne %s načtena: %lld dokladů, %lld B", qPrintable(m_copy->day()),
                  m_copy->documents(), m_copy->fileSize());
        } else {
            qWarning("Kopie registru: %s", qPrintable(error));
        }
    }
    planNext();
}

void RegisterMirror::planNext() {
    qint64 delay = 0;
    if (!m_lastResult.isEmpty())
        delay = m_settings.retryIntervalMs; // the last download failed
    else if (m_copy)
        delay = qMax<qint64>(0, now().msecsTo(m_copy->fetchedAt().addMSecs(m_settings.refreshIntervalMs)));
    m_nextRefresh = now().addMSecs(delay);
    m_timer.start(int(qMin<qint64>(delay, std::numeric_limits<int>::max())));
}

// Removes our own temporary files that no live process holds locked (a
// download or build of this process or another one on the same folder
// holds its files locked). Files of other names are not ours and stay.
void RegisterMirror::removeLeftovers() const {
    const QDir folder(m_settings.directory);
    const QStringList names =
        folder.entryList({kDownloadPrefix + u'*', QString::fromLatin1(kIndexName) + QStringLiteral(".*")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !lockInProgress(file.handle()))
            continue;
        QFile leftover(path);
        if (leftover.remove()) {
            qInfo("Kopie registru: odstraněn nedokončený soubor %s", qPrintable(path));
        } else {
            qWarning("Kopie registru: nedokončený soubor %s nelze odstranit: %s", qPrintable(path),
                     qPrintable(leftover.errorString()));
        }
    }
}

void RegisterMirror::refresh() {
    if (m_step != Step::Idle)
        return;
    removeLeftovers();
    m_timer.stop();
    m_step = Step::Downloading;
    m_started = now();
    m_lastAttempt = m_started;
    download(0);
}

void RegisterMirror::download(int list) {
    auto file = std::make_unique<DownloadFile>(
        QDir(m_settings.directory)
            .filePath(kDownloadPrefix +
                      QStringLiteral("%1-XXXXXX.zip").arg(listFileName(ListKind(list)).section(u'.', 0, 0))));
    if (!file->openForDownload()) {
        fail(QStringLiteral("nelze zapisovat do složky %1: %2")
                 .arg(m_settings.directory, file->errorString()));
        return;
    }
    lockInProgress(file->handle()); // until the build is over; see removeLeftovers()
    QUrl url = m_settings.sourceUrl;
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("typ_dokladu"));
    query.addQueryItem(QStringLiteral("typ_dokladu"), QString::number(list));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Lorvena-sluzba/%1").arg(QCoreApplication::applicationVersion()));
    request.setTransferTimeout(60000);
    // The archive is compressed already; an answer unpacked on the way would
    // be bounded by nothing of ours.
    request.setRawHeader("Accept-Encoding", "identity");
    // Over HTTP/1.1 a full read buffer stops the reading from the socket,
    // which bounds the memory a fast or endless answer takes.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    m_get = new BoundedGet(&m_network, request, m_settings.downloadTimeoutMs, m_settings.maxArchiveBytes,
                           file.get(), this);
    m_files[list] = std::move(file);
    connect(m_get, &BoundedGet::done, this, [this, list] { downloaded(list); });
}

void RegisterMirror::downloaded(int list) {
    BoundedGet* get = m_get;
    get->deleteLater();
    m_get = nullptr;
    QTemporaryFile& file = *m_files[list];
    if (get->failure() != BoundedGet::Failure::None) {
        fail(get->failureText(QStringLiteral("zdroj seznamu %1").arg(listFileName(ListKind(list)))));
        return;
    }
    // Kept open, and so locked, until the build is over.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("staženou kopii nelze zapsat: %1").arg(file.errorString()));
        return;
    }
    if (list + 1 < kListKinds)
        download(list + 1);
    else
        build();
}

void RegisterMirror::build() {
    m_step = Step::Building;
    std::array<QString, kListKinds> paths;
    for (int i = 0; i < kListKinds; ++i)
        paths[i] = m_files[i]->fileName();
    auto built = std::make_shared<Built>();
    m_thread = QThread::create(&RegisterMirror::buildCopy, paths, m_copy, m_settings.maxDocumentsPerList,
                               indexPath(), m_started, std::ref(*built));
    connect(m_thread, &QThread::finished, this, [this, built] { finished(built); });
    m_thread->start(QThread::LowPriority);
}

// On the build thread: reads and checks the lists one after another, writes
// the index and maps it. Only the lists read so far are in memory.
void RegisterMirror::buildCopy(const std::array<QString, kListKinds>& paths,
                               const std::shared_ptr<const RegisterCopy>& current, qint64 maxDocuments,
                               const QString& target, const QDateTime& fetchedAt, Built& built) {
    RegisterCopy::Lists lists;
    for (int i = 0; i < kListKinds; ++i) {
        ListArchive archive = readListArchive(paths[i], ListKind(i), maxDocuments);
        if (!archive.error.isEmpty()) {
            built.error = archive.error;
            return;
        }
        if (archive.refusedLines > 0) {
            built.warnings << QStringLiteral("%1: vynecháno %2 chybných řádků z %3")
                                  .arg(listFileName(ListKind(i)))
                                  .arg(archive.refusedLines)
                                  .arg(archive.lines);
            built.warnings += archive.refusedSamples;
        }
        built.error = listRefusal(ListKind(i), archive, current.get());
        if (!built.error.isEmpty())
            return;
        lists[i] = std::move(archive.entries);
    }
    QString error;
    if (!RegisterCopy::write(target, fetchedAt, lists, &error)) {
        built.error = error;
        return;
    }
    lists = {};
    built.copy = RegisterCopy::open(target, &error);
    if (!built.copy)
        built.error = error;
}

void RegisterMirror::finished(const std::shared_ptr<Built>& built) {
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    for (auto& file : m_files)
        file.reset();
    m_lastWarnings = built->warnings;
    for (const QString& warning : built->warnings)
        qWarning("Kopie registru: %s", qPrintable(warning));
    if (!built->copy) {
        fail(built->error);
        return;
    }
    m_copy = built->copy;
    m_step = Step::Idle;
    m_lastResult.clear();
    const QString message = QStringLiteral("kopie registru ze dne %1 obnovena: %2 dokladů, %3 B")
                                .arg(m_copy->day())
                                .arg(m_copy->documents())
                                .arg(m_copy->fileSize());
    qInfo("%s", qPrintable(message));
    planNext();
    emit refreshed(true, message);
}

void RegisterMirror::fail(const QString& reason) {
    if (m_get) {
        m_get->disconnect(this);
        m_get->deleteLater();
        m_get = nullptr;
    }
    for (auto& file : m_files)
        file.reset();
    m_step = Step::Idle;
    m_lastResult = reason;
    const QString meanwhile = m_copy ? QStringLiteral("odpovídá dosavadní ze dne ") + m_copy->day()
                                     : QStringLiteral("kopie zatím není, odpovídá jen registr");
    qWarning("Kopie registru nebyla obnovena, %s: %s", qPrintable(meanwhile), qPrintable(reason));
    planNext();
    emit refreshed(false, reason);
}

QStringList RegisterMirror::status() const {
    QStringList lines;
    const QString format = QStringLiteral("d.M.yyyy HH:mm");
    if (m_copy) {
        const qint64 minutes = ageMs(*m_copy) / 60000;
        lines << QStringLiteral(
                     "kopie registru: ze dne %1 (stáří %2 h %3 min), %4 dokladů (%5 %6, %7 %8, %9 %10)")
                     .arg(m_copy->fetchedAt().toLocalTime().toString(format))
                     .arg(minutes / 60)
                     .arg(minutes % 60)
                     .arg(m_copy->documents())
                     .arg(listFileName(ListKind::IdentityCards))
                     .arg(m_copy->documents(ListKind::IdentityCards))
                     .arg(listFileName(ListKind::IdentityCardsWithSeries))
                     .arg(m_copy->documents(ListKind::IdentityCardsWithSeries))
                     .arg(listFileName(ListKind::Passports))
                     .arg(m_copy->documents(ListKind::Passports));
        lines << QStringLiteral("velikost kopie: %1 B").arg(m_copy->fileSize());
        lines << QStringLiteral("kopie odpovídá sama: %1 (do stáří %2 h; při výpadku registru do %3 dnů)")
                     .arg(fresh(*m_copy) ? QStringLiteral("ano") : QStringLiteral("ne"))
                     .arg(m_settings.maxAgeHours)
                     .arg(m_settings.fallbackDays);
    } else {
        lines << QStringLiteral("kopie registru: žádná");
    }
    if (m_lastAttempt.isValid()) {
        lines << QStringLiteral("poslední stahování: %1, %2")
                     .arg(m_lastAttempt.toLocalTime().toString(format),
                          m_step != Step::Idle     ? QStringLiteral("probíhá")
                          : m_lastResult.isEmpty() ? QStringLiteral("v pořádku")
                                                   : QStringLiteral("odmítnuto: ") + m_lastResult);
    }
    for (const QString& warning : m_lastWarnings)
        lines << QStringLiteral("upozornění: ") + warning;
    if (m_step == Step::Idle && m_nextRefresh.isValid())
        lines << QStringLiteral("příští stahování: %1").arg(m_nextRefresh.toLocalTime().toString(format));
    return lines;
}
