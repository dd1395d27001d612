// The network code lives in a module that the program loads at the first
// request: the program itself must not load the network libraries, and a
// module that cannot be loaded must leave the program working offline.
#include "StandInService.h"
#include "TestSupport.h"
#include "support/UrlCatcher.h"

#include "applicant/DocumentCheck.h"
#include "net/NetModule.h"
#include "site/ManualOpener.h"

#include <QDesktopServices>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {} // namespace

class TestNetModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void programLoadsNoNetworkLibrary();
    void unloadableModuleWorksOffline_data();
    void unloadableModuleWorksOffline();
    void builtModuleAnswers();

private:
    QTemporaryDir m_dir;
    UrlCatcher m_catcher;
};

void TestNetModule::initTestCase() {
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache")));
    QVERIFY(writeBytes(m_dir.filePath("lorvena-manual.md"), "# Lorvena – manuál\n\nKlávesa **F1**.\n"));
}

void TestNetModule::cleanup() {
    // An empty path after each test function keeps one row's module path from leaking into the
    // next; builtModuleAnswers then expects the path to equal LORVENA_NET_MODULE.
    NetModule::setPath(QString());
}

void TestNetModule::programLoadsNoNetworkLibrary() {
    // ldd lists the shared libraries the executable links against; without it the test is skipped
    // rather than failed.
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (ldd.isEmpty())
        QSKIP("no ldd");
    QProcess p;
    // LORVENA_PROGRAM must name the program's executable. It has to link Qt Widgets but not Qt
    // Network.
    p.start(ldd, {qEnvironmentVariable("LORVENA_PROGRAM")});
    QVERIFY(p.waitForFinished(30000));
    const QString libraries = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(libraries.contains(QStringLiteral("libQt6Widgets")), qPrintable(libraries));
    QVERIFY2(!libraries.contains(QStringLiteral("libQt6Network")), qPrintable(libraries));
}

void TestNetModule::unloadableModuleWorksOffline_data() {
    QTest::addColumn<QString>("path");
    // Writing the file in the data function makes it exist before the row that uses it runs.
    QVERIFY(writeBytes(m_dir.filePath("text.so"), "not a library\n"));
    QTest::newRow("absent") << m_dir.filePath("absent/lorvena-net.so");
    QTest::newRow("not a library") << m_dir.filePath("text.so");
    // A real library that loads but lacks the module's entry point, taken from Qt's own library
    // directory.
    QTest::newRow("a library without the entry point")
        << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
}

void TestNetModule::unloadableModuleWorksOffline() {
    QFETCH(QString, path);
    NetModule::setPath(path);
    StandInService service;
    QVERIFY(service.listening());

    // The document check fails the way it fails without network; the reason
    // is logged once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("network module cannot be loaded")));
    DocumentCheck check(service.base());
    QSignalSpy spy(&check, &DocumentCheck::finished);
    // start still reports success without a module; the failure only arrives later through
    // finished.
    QVERIFY(check.start(0, QStringLiteral("123456"), QString()));
    QVERIFY(spy.isEmpty()); // later, as a real answer comes
    QVERIFY(spy.wait(5000));
    const DocumentCheckResult result = spy.at(0).at(0).value<DocumentCheckResult>();
    QCOMPARE(result.kind, DocumentCheckResult::Kind::Failure);
    QVERIFY(!result.display());
    QVERIFY(!check.isRunning());

    // From here any further "network module" warning fails the test, which proves the reason was
    // logged only once.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("network module")));
    // A check dropped before its failure arrives stays silent.
    QVERIFY(check.start(0, QStringLiteral("123456"), QString()));
    // Cancelling before the delayed failure lands must suppress it: 100 ms pass with no second
    // signal.
    check.cancel();
    QVERIFY(!spy.wait(100));
    QCOMPARE(spy.size(), 1);

    // The manual opens from the program's own copy.
    ManualOpener opener;
    opener.setCopyCandidates({m_dir.filePath("lorvena-manual.md")});
    QSignalSpy opened(&opener, &ManualOpener::opened);
    m_catcher.urls.clear();
    opener.open(QUrl(service.base() + QStringLiteral("/files/lorvena-manual.pdf")));
    QVERIFY(opened.wait(5000));
    QCOMPARE(m_catcher.urls.size(), 1);
    QVERIFY2(m_catcher.urls.first().isLocalFile(), qPrintable(m_catcher.urls.first().toString()));

    QVERIFY(service.targets.isEmpty());
}

void TestNetModule::builtModuleAnswers() {
    // A program in the build tree loads the module built beside it.
    QCOMPARE(NetModule::path(), qEnvironmentVariable("LORVENA_NET_MODULE"));
    StandInService service;
    QVERIFY(service.listening());
    // Every request gets status 200 with the body "1".
    service.respond = [](const QByteArray&) { return StandInService::Answer{200, "1", 0, false}; };
    QTest::failOnWarning(QRegularExpression(QStringLiteral("network module")));
    DocumentCheck check(service.base());
    QSignalSpy spy(&check, &DocumentCheck::finished);
    QVERIFY(check.start(0, QStringLiteral("123456"), QStringLiteral("AB")));
    QVERIFY(spy.wait(5000));
    const DocumentCheckResult result = spy.at(0).at(0).value<DocumentCheckResult>();
    QCOMPARE(result.kind, DocumentCheckResult::Kind::Answer);
    QCOMPARE(result.body, QStringLiteral("1"));
    // The request shows how start's arguments are sent: 123456 and AB are joined into
    // number=123456AB, and the first argument becomes type=0.
    QCOMPARE(service.targets, QList<QByteArray>{"/overeni-dokladu/simple/?number=123456AB&type=0"});
}

QTEST_MAIN(TestNetModule)
#include "tst_netmodule.moc"
