// Which manual the help menu opens: the site's, or the program's own copy
// when the site cannot be reached.
#include "StandInService.h"
#include "TestSupport.h"
#include "support/UrlCatcher.h"

#include "site/ManualOpener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>

namespace {

// An address on the loopback interface where nothing listens.
QString closedPortBase() {
    // Listening on port 0 lets the system pick a free loopback port, and closing the server at
    // once leaves that port unbound, which the closed-port rows rely on.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void siteOrOwnCopy_data();
    void siteOrOwnCopy();
    void ownCopyAsPage();

private:
    // m_dir holds the program's own copy of the manual and the cache directory for the whole test
    // case, so both stay until the last row has run.
    QTemporaryDir m_dir;
    UrlCatcher m_catcher;
};

void TestManual::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Pointing XDG_CACHE_HOME into the temporary directory keeps anything written to the standard
    // cache location out of the user's real cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache")));
    // The copy contains "Klávesa", which siteOrOwnCopy looks for to prove that a shown local page
    // came from this file.
    QVERIFY(writeBytes(m_dir.filePath("lorvena-manual.md"), "# Lorvena – manuál\n\nKlávesa **F1**.\n"));
}

void TestManual::siteOrOwnCopy_data() {
    QTest::addColumn<QString>("site");    // "stand-in" or "closed port"
    QTest::addColumn<int>("status");      // of the stand-in's answer
    QTest::addColumn<bool>("silent");     // the stand-in never answers
    QTest::addColumn<bool>("haveCopy");   // the program's own copy exists
    QTest::addColumn<bool>("expectSite"); // the site's address is opened
    // With 200 and 302 the site is trusted to have the manual. A 404 or 503 answer, a closed port,
    // or no answer within the timeout falls back to the own copy. The last row shows that the
    // site's address is still opened when no own copy exists.
    QTest::newRow("site serves the manual") << "stand-in" << 200 << false << true << true;
    QTest::newRow("site redirects") << "stand-in" << 302 << false << true << true;
    QTest::newRow("site lacks the manual") << "stand-in" << 404 << false << true << false;
    QTest::newRow("site fails") << "stand-in" << 503 << false << true << false;
    QTest::newRow("nothing listens") << "closed port" << 0 << false << true << false;
    QTest::newRow("site never answers") << "stand-in" << 200 << true << true << false;
    QTest::newRow("unreachable, no own copy") << "closed port" << 0 << false << false << true;
}

void TestManual::siteOrOwnCopy() {
    QFETCH(QString, site);
    QFETCH(int, status);
    QFETCH(bool, silent);
    QFETCH(bool, haveCopy);
    QFETCH(bool, expectSite);
    StandInService standIn;
    // The lambda captures the row's status and silence by reference; it is only called while this
    // test function is still running, so the captures stay valid.
    standIn.respond = [&](const QByteArray&) {
        StandInService::Answer a{status, "%PDF-1.4", 0, silent};
        return a;
    };
    const QString base = site == QLatin1String("stand-in") ? standIn.base() : closedPortBase();
    const QUrl siteManual(base + QStringLiteral("/files/lorvena-manual.pdf"));
    m_catcher.urls.clear();

    ManualOpener opener;
    opener.setTimeout(400);
    // The first candidate never exists, so a row with haveCopy also checks that the opener moves
    // past a missing candidate to the next one; without haveCopy both are missing.
    opener.setCopyCandidates({m_dir.filePath("absent/lorvena-manual.md"),
                              haveCopy ? m_dir.filePath("lorvena-manual.md") : m_dir.filePath("absent.md")});
    QSignalSpy opened(&opener, &ManualOpener::opened);
    QElapsedTimer clock;
    clock.start();
    opener.open(siteManual);
    opener.open(siteManual); // pressed twice: still one page
    // The window goes on at once; the answer is awaited in the background.
    QVERIFY(clock.elapsed() < 200);
    QVERIFY(opened.isEmpty());
    // QTRY_COMPARE keeps the event loop running until the signal has arrived or its default time
    // limit is reached.
    QTRY_COMPARE(opened.size(), 1);
    // The short wait gives a stray second opening time to appear before the caught URLs are
    // counted.
    QTest::qWait(50);
    QCOMPARE(m_catcher.urls.size(), 1);
    const QUrl shown = m_catcher.urls.first();
    if (expectSite) {
        QCOMPARE(shown, siteManual);
    } else {
        QVERIFY2(shown.isLocalFile(), qPrintable(shown.toString()));
        const QString page = QString::fromUtf8(readBytes(shown.toLocalFile()));
        QVERIFY(page.contains(QStringLiteral("Klávesa")));
    }
    // The signal carries exactly the URL that was shown.
    QCOMPARE(opened.first().first().toUrl(), shown);
    if (silent)
        QVERIFY(clock.elapsed() >= 400);
}

void TestManual::ownCopyAsPage() {
    const QString md = QStringLiteral("# Hlavní okno\n\n![Hlavní okno](hlavni-okno.png)\n\n"
                                      "Vzdálený obrázek ![x](https://example.cz/a.png) zůstane.\n");
    // toHtml is static and takes the copy's directory. The relative image name is resolved against
    // it to a file URL, while the absolute https image keeps its address.
    const QString page = ManualOpener::toHtml(md, QStringLiteral("/usr/share/lorvena"));
    QVERIFY(page.contains(QStringLiteral("Hlavní okno")));
    QVERIFY2(page.contains(QStringLiteral("src=\"file:///usr/share/lorvena/hlavni-okno.png\"")),
             qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("src=\"https://example.cz/a.png\"")));
}

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
