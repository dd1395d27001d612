#include "net/NetModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QObject>
#include <QTimer>

namespace {

using Factory = HttpGet* (*)(int);

// Every request fails at once, the way it fails without network.
class UnavailableHttpGet final : public HttpGet {
public:
    explicit UnavailableHttpGet(QString reason) : m_reason(std::move(reason)) {}

    void get(const HttpGetRequest&, Done done) override {
        const quint64 generation = ++m_generation;
        // Later, never from inside get(), as a real request answers.
        QTimer::singleShot(0, &m_context, [this, generation, done = std::move(done)] {
            if (generation != m_generation)
                return; // dropped meanwhile
            HttpGetResult result;
            result.kind = HttpGetResult::Kind::Failure;
            result.errorText = m_reason;
            done(result);
        });
    }
    void cancel() override { ++m_generation; }

private:
    QString m_reason;
    quint64 m_generation = 0;
    QObject m_context; // its destruction drops an answer still pending
};

#ifndef LORVENA_NET_STATIC
QString& pathOverride() {
    static QString path;
    return path;
}

// The module of one path is loaded at most once; a failure is remembered
// (and logged) once too.
struct Loaded {
    QString path;
    Factory factory = nullptr;
    QString error;
};

Factory factoryFor(const QString& path, QString* error) {
    static Loaded loaded;
    if (loaded.path == path && !path.isEmpty()) {
        *error = loaded.error;
        return loaded.factory;
    }
    loaded = Loaded{path, nullptr, {}};
    // An absolute path: the loader searches no other folder.
    if (!QFileInfo(path).isAbsolute() || !QFileInfo::exists(path)) {
        loaded.error = QStringLiteral("%1 not found").arg(path);
    } else {
        QLibrary library(path); // stays loaded after the object goes
        if (library.load())
            loaded.factory = reinterpret_cast<Factory>(library.resolve(kHttpGetFactoryName));
        if (!loaded.factory)
            loaded.error = library.errorString();
    }
    if (!loaded.factory)
        qWarning("The network module cannot be loaded, so the program works offline: %s",
                 qPrintable(loaded.error));
    *error = loaded.error;
    return loaded.factory;
}
#endif

} // namespace

namespace NetModule {

QString path() {
#ifdef LORVENA_NET_STATIC
    return {};
#else
    if (!pathOverride().isEmpty())
        return pathOverride();
    // A program run from the build tree uses the module built beside it.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString build = QStringLiteral(LORVENA_BUILD_DIR);
    if (dir == build || dir.startsWith(build + u'/'))
        return QStringLiteral(LORVENA_NET_MODULE_BUILT);
    return QStringLiteral(LORVENA_NET_MODULE_INSTALLED);
#endif
}

void setPath(const QString& path) {
#ifdef LORVENA_NET_STATIC
    Q_UNUSED(path);
#else
    pathOverride() = path;
#endif
}

std::unique_ptr<HttpGet> createHttpGet() {
    QString error;
#ifdef LORVENA_NET_STATIC
    HttpGet* client = lorvena_net_create_http_get(kHttpGetInterfaceVersion);
#else
    const Factory factory = factoryFor(path(), &error);
    HttpGet* client = factory ? factory(kHttpGetInterfaceVersion) : nullptr;
#endif
    if (client)
        return std::unique_ptr<HttpGet>(client);
    if (error.isEmpty()) {
        error = QStringLiteral("the network module was built for another version of the program");
        qWarning("%s", qPrintable(error));
    }
    return std::make_unique<UnavailableHttpGet>(QStringLiteral("no network module: ") + error);
}

} // namespace NetModule
