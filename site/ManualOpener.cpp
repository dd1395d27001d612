#include "site/ManualOpener.h"

#include "net/NetModule.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>

namespace {

constexpr int kDefaultTimeoutMs = 2500;
const char kManualFile[] = "lorvena-manual.md";

} // namespace

ManualOpener::ManualOpener(QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)), m_candidates(defaultCopyCandidates()) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDefaultTimeoutMs);
    connect(m_timer, &QTimer::timeout, this, [this] { decide(false); });
}

ManualOpener::~ManualOpener() = default;

void ManualOpener::setTimeout(int milliseconds) {
    m_timer->setInterval(milliseconds);
}

QStringList ManualOpener::defaultCopyCandidates() {
    const QString file = QString::fromLatin1(kManualFile);
    QStringList paths{
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lorvena/") + file,
        QStringLiteral("/usr/share/lorvena/") + file,
    };
#ifdef LORVENA_BUILD_DIR
    // A program run from the build tree reads the manual beside its sources.
    if (QCoreApplication::applicationDirPath().startsWith(QStringLiteral(LORVENA_BUILD_DIR)))
        paths << QStringLiteral(LORVENA_SOURCE_MANUAL);
#endif
    return paths;
}

void ManualOpener::open(const QUrl& siteManual) {
    if (m_asking)
        return;
    m_site = siteManual;
    // Only whether the site serves the manual matters; the body is left to the
    // browser. The site is asked through the system's proxy, as the browser will.
    HttpGetRequest request;
    request.url = siteManual;
    request.redirects = HttpGetRequest::Redirects::NoLessSafe;
    request.statusSuffices = true;
    if (!m_http)
        m_http = NetModule::createHttpGet();
    m_asking = true;
    m_http->get(request, [this](const HttpGetResult& answer) {
        decide(answer.kind != HttpGetResult::Kind::Failure && answer.status >= 200 && answer.status < 400);
    });
    m_timer->start();
}

void ManualOpener::decide(bool siteAnswers) {
    if (!m_asking)
        return;
    m_asking = false;
    m_timer->stop();
    m_http->cancel();
    QUrl address = siteAnswers ? m_site : localCopy();
    // Without a copy of its own the program still hands over the site's
    // address: the browser then says what is wrong with the connection.
    if (address.isEmpty())
        address = m_site;
    QDesktopServices::openUrl(address);
    Q_EMIT opened(address);
}

QUrl ManualOpener::localCopy() const {
    for (const QString& candidate : m_candidates) {
        QFile source(candidate);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        const QString html = toHtml(QString::fromUtf8(source.readAll()), QFileInfo(candidate).absolutePath());
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (dir.isEmpty() || !QDir().mkpath(dir))
            return {};
        QSaveFile page(dir + QStringLiteral("/lorvena-manual.html"));
        if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0 || !page.commit())
            return {};
        return QUrl::fromLocalFile(page.fileName());
    }
    return {};
}

QString ManualOpener::toHtml(const QString& markdown, const QString& pictureDir) {
    // Pictures are named beside the Markdown file; the page lies elsewhere.
    static const QRegularExpression picture(QStringLiteral(R"(!\[([^\]]*)\]\(([^):/\s]+)\))"));
    QString text = markdown;
    const QString base = QUrl::fromLocalFile(QDir(pictureDir).absolutePath() + u'/').toString();
    text.replace(picture, QStringLiteral("![\\1](") + base + QStringLiteral("\\2)"));
    QTextDocument document;
    document.setMarkdown(text);
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Lorvena – manuál k programu"));
    return document.toHtml();
}
