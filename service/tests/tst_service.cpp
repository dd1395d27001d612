/*
 * Tests the document-check web service through a ServiceServer that asks the register on
 * m_register, and also tests RegisterLookup, AnswerCache, RateLimiter, documentQueryFrom,
 * parseRegisterReply, Pages and parseServiceOptions on their own. Every slot shares m_register: a
 * test primes it per document number with answer, answerListed or answerPath, and afterwards reads
 * requestsFor, requests, lastPath and lastQuery to see whether and how the register was asked.
 * initTestCase has to run first, because it starts m_service, which url() and most tests use.
 * Tests that need other limits or options start their own service with start() and pass it to
 * url(). Requests go through QNetworkAccessManager, or through raw sockets and rawExchange when
 * the exact bytes on the wire matter.
 */
#include "AnswerCache.h"
#include "DocumentQuery.h"
#include "MirroredLookup.h"
#include "Pages.h"
#include "RateLimiter.h"
#include "RegisterAnswer.h"
#include "ServiceClient.h"
#include "ServiceOptions.h"
#include "ServiceServer.h"
#include "StandInRegister.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// An answer of the register as it really comes: a card without a series has
// "-" there, and a document not listed has no date since when.
const QByteArray kRealNotListed =
    "<doklady_neplatne posl_zmena=\"12.8.2010\" pristi_zmeny=\"\"><dotaz typ=\"OP\" cislo=\"215674125\" "
    "serie=\"-\"/><odpoved aktualizovano=\"31.12.2025\" evidovano=\"ne\"/></doklady_neplatne>";

// QTEST_MAIN runs the private slots as test functions, and each *_data slot feeds rows to the slot
// of the same name without the suffix. The private members are shared state and helpers, not
// tests.
class ServiceTest : public QObject {
    Q_OBJECT

private:
    // It outlives every service started here, so any service whose registerUrl comes from
    // options() reaches it. Each test asks about document numbers of its own, so requestsFor
    // counts only that test's questions.
    StandInRegister m_register;
    // A shared client for most requests. slowClientsCannotLockOut makes its own manager for each
    // honest request, so that no kept connection is reused.
    QNetworkAccessManager m_network;
    // Started by initTestCase with options(). url() addresses it unless another service is passed
    // in.
    std::unique_ptr<ServiceServer> m_service;

    // Port 0 lets the system choose a free port, which is read back through port(). The 500 ms
    // register time-out is what the slow rows of simpleAnswer are measured against. A rate and
    // burst of 10000 keep the rate limiter out of every test that does not set its own.
    ServiceOptions options() const {
        ServiceOptions options;
        options.port = 0;
        options.registerUrl = m_register.url();
        options.registerTimeoutMs = 500;
        options.ratePerSecond = 10000;
        options.burst = 10000;
        return options;
    }
    // Returns the service even when start fails, and only logs the error. Callers that depend on
    // it running check that port() is not 0.
    static std::unique_ptr<ServiceServer> start(const ServiceOptions& options) {
        auto service = std::make_unique<ServiceServer>(options);
        QString error;
        if (!service->start(&error))
            qWarning("%s", qPrintable(error));
        return service;
    }
    QUrl url(const QString& pathAndQuery, const ServiceServer* service = nullptr) const {
        const quint16 port = (service ? service : m_service.get())->port();
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery));
    }
    // Asks the one-character check endpoint of m_service, with number and type placed into the
    // query unescaped.
    Fetched simple(const QString& number, const QString& type) {
        return fetch(m_network,
                     url(QStringLiteral("/overeni-dokladu/simple/?number=%1&type=%2").arg(number, type)));
    }
    // The service still answers after whatever a test did to it.
    void verifyStillServing() {
        // Primes a number of its own and requires the digit 1 for it, so a service that stopped
        // answering, or answers wrongly, fails the test that called this.
        m_register.answerListed(QStringLiteral("ALIVE1"));
        const Fetched fetched = simple(QStringLiteral("ALIVE1"), QStringLiteral("0"));
        QCOMPARE(fetched.body, QByteArray("1"));
    }

private slots:
    // The register must already listen before its URL goes into the service options. A port of 0
    // afterwards means the shared service failed to start, and every later test would fail on it.
    void initTestCase() {
        QVERIFY(m_register.isListening());
        m_service = start(options());
        QVERIFY(m_service->port() != 0);
    }

    // Every kind of register reply, as the service's one-character answer.
    void simpleAnswer_data() {
        // Each row says how the register answers one number: body, HTTP status, delay before
        // answering, whether the body is dripped, and whether it hangs up. expected is the digit
        // the service must give: 1 for listed, 2 for not listed, 0 for every failure.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("drip");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("listed identity card")
            << "AB123456"
            << "0" << StandInRegister::listed("AB123456") << 200 << 0 << false << false << QByteArray("1");
        QTest::newRow("not listed purple passport")
            << "41234567"
            << "4" << StandInRegister::notListed("41234567") << 200 << 0 << false << false << QByteArray("2");
        QTest::newRow("not listed green passport")
            << "E1234567"
            << "5" << StandInRegister::notListed("E1234567") << 200 << 0 << false << false << QByteArray("2");
        // A register error reply gives 0 whether the register blames the query or itself. The
        // second error row passes false to mark the failure as the register's own.
        QTest::newRow("register error, bad query")
            << "BADQ1"
            << "0" << StandInRegister::error("Chybný dotaz") << 200 << 0 << false << false << QByteArray("0");
        QTest::newRow("register error, its own failure")
            << "BADQ2"
            << "0" << StandInRegister::error("Databáze nedostupná", false) << 200 << 0 << false << false
            << QByteArray("0");
        // Cut to its first 120 bytes, the reply is no longer complete XML. It has to read as a
        // failure, not as the listing it started to be.
        QTest::newRow("truncated XML") << "TRUNC1"
                                       << "0" << StandInRegister::listed("TRUNC1").left(120) << 200 << 0
                                       << false << false << QByteArray("0");
        // A 200 status with a body that is not the register's XML still gives 0.
        QTest::newRow("HTML error page") << "HTML1"
                                         << "0" << QByteArray("<html><body>Server Error</body></html>") << 200
                                         << 0 << false << false << QByteArray("0");
        // The XML alone would say listed; the 500 status has to outweigh it.
        QTest::newRow("valid XML with status 500")
            << "ST500"
            << "0" << StandInRegister::listed("ST500") << 500 << 0 << false << false << QByteArray("0");
        // The verdict word is replaced by one the parser does not know, and that gives 0 rather
        // than either digit.
        QTest::newRow("unknown verdict")
            << "MAYBE1"
            << "0" << StandInRegister::listed("MAYBE1").replace("\"ano\"", "\"mozna\"") << 200 << 0 << false
            << false << QByteArray("0");
        // Well-formed, but longer than any honest reply: not read to the end.
        QTest::newRow("oversized reply")
            << "HUGE1"
            << "0" << StandInRegister::listed("HUGE1") + QByteArray(200 * 1024, ' ') << 200 << 0 << false
            << false << QByteArray("0");
        // An empty body with a 200 status gives 0, not a verdict.
        QTest::newRow("empty body") << "EMPTY1"
                                    << "0" << QByteArray() << 200 << 0 << false << false << QByteArray("0");
        // Delayed 1500 ms against the 500 ms register time-out from options(), so the service must
        // give 0 at about 500 ms instead of waiting for the answer.
        QTest::newRow("answer after the time-out")
            << "SLOW1"
            << "0" << StandInRegister::listed("SLOW1") << 200 << 1500 << false << false << QByteArray("0");
        // With drip set the reply starts at once but keeps arriving past the time-out. The 0
        // required here means a reply that starts in time but does not finish in time is not
        // accepted.
        QTest::newRow("answer dripping past the time-out")
            << "DRIP1"
            << "0" << StandInRegister::listed("DRIP1") << 200 << 0 << true << false << QByteArray("0");
        // No body is primed; the register hangs up instead of answering. This is the one row where
        // a second request to the register is allowed.
        QTest::newRow("register hangs up")
            << "HANG1"
            << "0" << QByteArray() << 200 << 0 << false << true << QByteArray("0");
        // 250 ms is half of the 500 ms time-out, so this reply is taken as normal and gives 1. A
        // time-out that acted shorter than configured would fail here.
        QTest::newRow("answer just inside the time-out")
            << "INTIME1"
            << "5" << StandInRegister::listed("INTIME1") << 200 << 250 << false << false << QByteArray("1");
    }
    // Whatever the register does, the service must answer with a 200 text/plain response carrying
    // only the row's digit.
    void simpleAnswer() {
        QFETCH(QString, number);
        QFETCH(QString, type);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(bool, drip);
        QFETCH(bool, hangUp);
        QFETCH(QByteArray, expected);
        // The braces hold, in order, body, status, delay, drip and hang-up. Other tests give only
        // the first few and leave the rest to their defaults.
        m_register.answer(number, {body, status, delayMs, drip, hangUp});

        // Started before the request, so the bound at the end covers the whole round trip,
        // including any delay at the register.
        QElapsedTimer clock;
        clock.start();
        const Fetched fetched = simple(number, type);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, expected);
        QVERIFY2(fetched.contentType.startsWith("text/plain"), fetched.contentType.constData());
        // Qt's client sends once more when the connection drops before any answer.
        const int asked = m_register.requestsFor(number);
        QVERIFY2(asked == 1 || (hangUp && asked == 2), qPrintable(QString::number(asked)));
        // The register was asked in its own form.
        QCOMPARE(m_register.lastPath(), QStringLiteral("/neplatne-doklady/doklady.aspx"));
        // The number goes into dotaz and the type into doklad unchanged, e.g. AB123456 and 0 in
        // the first row. lastQuery is this row's own because the requests are made one after
        // another.
        QCOMPARE(m_register.lastQuery().queryItemValue(QStringLiteral("dotaz")), number);
        QCOMPARE(m_register.lastQuery().queryItemValue(QStringLiteral("doklad")), type);
        // Never much longer than the time-out, whatever the register does.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    }

    // Listening on port 0 borrows a free port, and closing it before the service starts leaves
    // nothing there. The register connection is then refused, and the service must give 0 instead
    // of an error.
    void unreachableRegister() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        ServiceOptions withoutRegister = options();
        withoutRegister.registerUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()));
        closed.close();
        // A separate service, because the register URL is fixed when a service starts. It is
        // destroyed when the test ends.
        const auto service = start(withoutRegister);
        const Fetched fetched = fetch(
            m_network, url(QStringLiteral("/overeni-dokladu/simple/?number=123&type=0"), service.get()));
        QCOMPARE(fetched.body, QByteArray("0"));
    }

    // Queries that must never reach the register.
    void refusedWithoutAsking_data() {
        // The rows cover missing and repeated fields, types other than the 0, 4 and 5 used
        // elsewhere, a number of 21 characters, and numbers holding a blank, plus, dash, accented
        // letter, NUL, an escaped ampersand or a broken escape.
        QTest::addColumn<QString>("query");
        QTest::newRow("no query") << "";
        QTest::newRow("type missing") << "number=123456";
        QTest::newRow("number missing") << "type=0";
        QTest::newRow("empty number") << "number=&type=0";
        QTest::newRow("type of a kind the register does not keep") << "number=123456&type=1";
        QTest::newRow("empty type, as the program sends for foreign documents") << "number=123456&type=";
        QTest::newRow("type with extra digit") << "number=123456&type=00";
        QTest::newRow("type with blank") << "number=123456&type=0%20";
        QTest::newRow("21 characters") << "number=123456789012345678901&type=0";
        QTest::newRow("blank inside") << "number=123%20456&type=0";
        // In a query a plus can read as a blank; either way the number is refused.
        QTest::newRow("plus sign") << "number=123+456&type=0";
        QTest::newRow("dash") << "number=123-456&type=0";
        QTest::newRow("letter with diacritics") << "number=%C4%8CR123&type=0";
        QTest::newRow("NUL byte") << "number=123%00&type=0";
        // Decoded, this number would carry its own doklad parameter into the register's query. It
        // has to be refused, not forwarded.
        QTest::newRow("ampersand smuggled into the register query") << "number=1%26doklad%3D4&type=0";
        // A repeated field is refused rather than settled by taking its first or last value.
        QTest::newRow("number given twice") << "number=111&number=222&type=0";
        QTest::newRow("type given twice") << "number=111&type=0&type=4";
        QTest::newRow("broken percent escape") << "number=12%G1&type=0";
    }
    // Every refusal must be the same plain 200 with the digit 0. The register's total request
    // count is compared before and after, so a refusal that still asked the register fails.
    void refusedWithoutAsking() {
        QFETCH(QString, query);
        const int before = m_register.requests();
        const Fetched fetched = fetch(m_network, url(QStringLiteral("/overeni-dokladu/simple/?") + query));
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, QByteArray("0"));
        QCOMPARE(m_register.requests(), before);
    }

    // Twenty characters, one fewer than the row refused in refusedWithoutAsking, is still accepted
    // and is sent on with type 4.
    void longestNumberIsAsked() {
        const QString number = QStringLiteral("ABCDEFGHIJ1234567890");
        m_register.answerListed(number);
        QCOMPARE(simple(number, QStringLiteral("4")).body, QByteArray("1"));
        QCOMPARE(m_register.requestsFor(number), 1);
    }

    // A clerk typing the same number again, or two clerks at once, cost the
    // register one question.
    void answersAreCachedAndShared() {
        // The second identical request has to come from the cache, so requestsFor stays at 1 after
        // two answers.
        m_register.answerListed(QStringLiteral("CACHE1"));
        QCOMPARE(simple(QStringLiteral("CACHE1"), QStringLiteral("0")).body, QByteArray("1"));
        QCOMPARE(simple(QStringLiteral("CACHE1"), QStringLiteral("0")).body, QByteArray("1"));
        QCOMPARE(m_register.requestsFor(QStringLiteral("CACHE1")), 1);
        // Another document type is another question.
        QCOMPARE(simple(QStringLiteral("CACHE1"), QStringLiteral("4")).body, QByteArray("1"));
        QCOMPARE(m_register.requestsFor(QStringLiteral("CACHE1")), 2);

        // The 200 ms delay keeps the first question open while all six requests arrive, so they
        // must join that one question rather than each asking.
        m_register.answer(QStringLiteral("SHARED1"), {StandInRegister::notListed("SHARED1"), 200, 200});
        QList<QNetworkReply*> replies;
        // get() only queues the request. All six are sent before any reply is collected, and that
        // is what makes them concurrent.
        for (int i = 0; i < 6; ++i) {
            replies << m_network.get(
                QNetworkRequest(url(QStringLiteral("/overeni-dokladu/simple/?number=SHARED1&type=0"))));
        }
        // collect waits for each reply in turn, so the register count below is read only after all
        // six have been answered.
        for (QNetworkReply* reply : replies)
            QCOMPARE(collect(reply).body, QByteArray("2"));
        QCOMPARE(m_register.requestsFor(QStringLiteral("SHARED1")), 1);
    }

    // A register that fails is asked again soon, not after the whole cache
    // time; a register that answered is not.
    void failuresAreKeptBriefly() {
        // RegisterLookup is tested directly, without a server: a success is kept for 60 s and a
        // failure for 100 ms.
        RegisterLookup::Settings settings;
        settings.registerUrl = m_register.url();
        settings.timeoutMs = 500;
        settings.cacheTtlMs = 60000;
        settings.failureTtlMs = 100;
        RegisterLookup lookup(settings);
        m_register.answer(QStringLiteral("BRIEF1"), {StandInRegister::error(QStringLiteral("x"))});
        m_register.answerListed(QStringLiteral("BRIEF2"));
        // Starts a lookup, then runs the event loop in 20 ms steps, at most 100 times (2 s), until
        // the callback replaces the 'x' placeholder with the answer's digit. The callback writes
        // to a local, so it must have run before the lambda returns.
        auto ask = [&lookup](const QString& number) {
            char digit = 'x';
            lookup.lookup({number, QStringLiteral("0")},
                          [&digit](const RegisterAnswer& a) { digit = a.digit(); });
            for (int i = 0; i < 100 && digit == 'x'; ++i)
                QTest::qWait(20);
            return digit;
        };
        QCOMPARE(ask(QStringLiteral("BRIEF1")), '0');
        QCOMPARE(ask(QStringLiteral("BRIEF2")), '1');
        // Still within the 100 ms failure time, so the failure comes from the cache and the
        // register has been asked only once.
        QCOMPARE(ask(QStringLiteral("BRIEF1")), '0');
        QCOMPARE(m_register.requestsFor(QStringLiteral("BRIEF1")), 1);
        // 150 ms is past the 100 ms failure time but far inside the 60 s success time, so BRIEF1
        // is asked again and BRIEF2 is not.
        QTest::qWait(150);
        QCOMPARE(ask(QStringLiteral("BRIEF1")), '0');
        QCOMPARE(ask(QStringLiteral("BRIEF2")), '1');
        QCOMPARE(m_register.requestsFor(QStringLiteral("BRIEF1")), 2);
        QCOMPARE(m_register.requestsFor(QStringLiteral("BRIEF2")), 1);
        // 3 = BRIEF1 twice plus BRIEF2 once. The lookup's own count must agree with the register's
        // counts.
        QCOMPARE(lookup.upstreamRequests(), 3);
    }

    // The register answers from its former address with a redirect: followed
    // within the scheme and at most three times.
    void registerRedirects_data() {
        // hops is the length of the redirect chain, and the last hop points at lastTarget. Up to
        // three hops, including a change of host, gives the not-listed digit 2. A fourth hop or a
        // switch to https gives 0.
        QTest::addColumn<int>("hops");
        QTest::addColumn<QString>("lastTarget"); // where the last hop points; %1 is the stand-in's port
        QTest::addColumn<char>("digit");
        QTest::newRow("one hop") << 1 << "http://127.0.0.1:%1/neplatne-doklady/doklady.aspx" << '2';
        QTest::newRow("two hops") << 2 << "http://127.0.0.1:%1/neplatne-doklady/doklady.aspx" << '2';
        QTest::newRow("three hops") << 3 << "http://127.0.0.1:%1/neplatne-doklady/doklady.aspx" << '2';
        QTest::newRow("another host, same scheme")
            << 1 << "http://localhost:%1/neplatne-doklady/doklady.aspx" << '2';
        QTest::newRow("four hops") << 4 << "http://127.0.0.1:%1/neplatne-doklady/doklady.aspx" << '0';
        QTest::newRow("another scheme") << 1 << "https://127.0.0.1:%1/neplatne-doklady/doklady.aspx" << '0';
    }
    void registerRedirects() {
        QFETCH(int, hops);
        QFETCH(QString, lastTarget);
        QFETCH(char, digit);
        // The data tag becomes a path segment: "another host, same scheme" turns into
        // "another-host,-same-scheme" and then "another-host-same-scheme". Each row's chain
        // therefore lives under its own prefix.
        const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        const QString number = QStringLiteral("215674125");
        m_register.answer(number, {kRealNotListed});
        const QString base = m_register.baseUrl().toString();
        // Hop k is served at /row/k and points at /row/k+1, except the last, which points at
        // lastTarget. For three hops that is /three-hops/0 to /three-hops/1 to /three-hops/2 to
        // the register path, three redirects in all.
        for (int hop = 0; hop < hops; ++hop) {
            const QString target = hop + 1 == hops ? lastTarget.arg(m_register.serverPort())
                                                   : QStringLiteral("%1/%2/%3").arg(base, row).arg(hop + 1);
            // A 301 with a short body, no delay, no drip and no hang-up, and the target as its
            // last field.
            m_register.answerPath(QStringLiteral("/%1/%2").arg(row).arg(hop),
                                  {"moved", 301, 0, false, false, target.toLatin1()});
        }
        RegisterLookup::Settings settings;
        // The lookup starts at hop 0 of this row's chain instead of at the register path itself.
        settings.registerUrl = QUrl(QStringLiteral("%1/%2/0").arg(base, row));
        settings.timeoutMs = 1000;
        settings.cacheTtlMs = 0;
        RegisterLookup lookup(settings);
        std::optional<RegisterAnswer> answer;
        lookup.lookup({number, QStringLiteral("0")}, [&answer](const RegisterAnswer& a) { answer = a; });
        // Runs the event loop until the callback has stored an answer, up to QTRY_VERIFY's default
        // wait.
        QTRY_VERIFY(answer.has_value());
        // On a wrong digit the failure text is printed, which tells why the lookup gave up.
        QVERIFY2(answer->digit() == digit, qPrintable(answer->failure));
        // A followed chain must end at the real register path with the number unchanged, and the
        // aktualizovano date of kRealNotListed must arrive as updated.
        if (digit == '2') {
            QCOMPARE(answer->updated, QStringLiteral("31.12.2025"));
            QCOMPARE(m_register.lastQuery().queryItemValue(QStringLiteral("dotaz")), number);
        } else {
            QVERIFY(!answer->failure.isEmpty());
        }
    }

    // AnswerCache(2) holds at most two entries. An entry inserted at time 0 with 1000 is found at
    // 999 and not at 1000, so it is live only before its end.
    void answerCacheExpiresAndStaysBounded() {
        RegisterAnswer listed;
        listed.outcome = RegisterAnswer::Outcome::Listed;
        AnswerCache cache(2);
        cache.insert(QStringLiteral("a"), listed, 1000, 0);
        QVERIFY(cache.find(QStringLiteral("a"), 999));
        QVERIFY(!cache.find(QStringLiteral("a"), 1000));

        // b and c are both inserted at 100, with 5000 and 3000. When d is inserted at 200, both
        // are still live, and c, which ends sooner, is the one that goes.
        cache.insert(QStringLiteral("b"), listed, 5000, 100);
        cache.insert(QStringLiteral("c"), listed, 3000, 100);
        // Full of live answers: the one nearest its end gives way.
        cache.insert(QStringLiteral("d"), listed, 9000, 200);
        QCOMPARE(cache.size(), 2);
        QVERIFY(cache.find(QStringLiteral("b"), 200));
        QVERIFY(!cache.find(QStringLiteral("c"), 200));
        QVERIFY(cache.find(QStringLiteral("d"), 200));
        // Replacing a key keeps one entry for it.
        cache.insert(QStringLiteral("d"), listed, 9500, 300);
        QCOMPARE(cache.size(), 2);
        QVERIFY(cache.find(QStringLiteral("b"), 300));
        // Expired answers are dropped before live ones.
        cache.insert(QStringLiteral("e"), listed, 20000, 6000);
        QVERIFY(cache.find(QStringLiteral("d"), 6000));
        QVERIFY(cache.find(QStringLiteral("e"), 6000));
    }

    // Two tokens a second, a bucket of 3 and room for 2 clients, with times in milliseconds. At 0,
    // a spends all 3 tokens and the fourth draw fails. The retry hint is 1 whole second, though
    // the next token is due after 0.5 s.
    void rateLimiterRefillsPerClient() {
        RateLimiter limiter(2.0, 3.0, 2);
        const QString a = QStringLiteral("a");
        for (int i = 0; i < 3; ++i)
            QVERIFY(limiter.allow(a, 0));
        QVERIFY(!limiter.allow(a, 0));
        QCOMPARE(limiter.retryAfterSeconds(a, 0), 1);
        // By 400 ms only 0.8 of a token has come back, so the draw still fails.
        QVERIFY(!limiter.allow(a, 400));
        QVERIFY(limiter.allow(a, 500)); // one token after half a second at 2/s
        QVERIFY(!limiter.allow(a, 500));
        // Another client has its own bucket.
        QVERIFY(limiter.allow(QStringLiteral("b"), 500));
        // The table is full of clients still drawing: a third one waits...
        QVERIFY(!limiter.allow(QStringLiteral("c"), 600));
        // ...until a bucket is full again and its client forgotten.
        QVERIFY(limiter.allow(QStringLiteral("c"), 10000));
        // The table never grows past the 2 clients it was built for, even once c has been
        // admitted.
        QVERIFY(limiter.clients() <= 2);
    }

    // Rate 0.5 a second and burst 3: three quick fetches pass, and the fourth in the same moment
    // is refused, since the next token is 2 s away.
    void tooManyRequestsPerClient() {
        ServiceOptions limited = options();
        limited.ratePerSecond = 0.5;
        limited.burst = 3;
        const auto service = start(limited);
        const QUrl page = url(QStringLiteral("/download/"), service.get());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(fetch(m_network, page).status, 200);
        const Fetched refused = fetch(m_network, page);
        QCOMPARE(refused.status, 429);
        QVERIFY(refused.header("Retry-After").toInt() >= 1);
        // The document check is limited too, and a refusal is not a digit.
        const int before = m_register.requests();
        const Fetched check =
            fetch(m_network, url(QStringLiteral("/overeni-dokladu/simple/?number=R1&type=0"), service.get()));
        QCOMPARE(check.status, 429);
        QCOMPARE(m_register.requests(), before);

        // Another loopback address is another client.
        const RawExchange other = rawExchange(service->port(), "GET /download/ HTTP/1.1\r\nHost: x\r\n\r\n",
                                              500, QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY2(other.received.startsWith("HTTP/1.1 200"), other.received.left(60).constData());
    }

    // Behind a reverse proxy every request comes from the proxy; the client is
    // the address the proxy forwards, and only when told to trust it.
    void forwardedClients_data() {
        QTest::addColumn<bool>("trust");
        QTest::addColumn<int>("expectedSecond");
        QTest::newRow("trusted proxy") << true << 200;
        QTest::newRow("header not trusted") << false << 429;
    }
    void forwardedClients() {
        QFETCH(bool, trust);
        QFETCH(int, expectedSecond);
        ServiceOptions limited = options();
        // Rate 0.1 and burst 1 allow one request, then 10 s until the next token, far longer than
        // the test runs.
        limited.ratePerSecond = 0.1;
        limited.burst = 1;
        limited.trustForwarded = trust;
        const auto service = start(limited);
        const QUrl page = url(QStringLiteral("/edoklady"), service.get());
        QCOMPARE(fetch(m_network, page, {{"X-Forwarded-For", "203.0.113.5"}}).status, 200);
        // The second header lists two addresses, and both differ from the first request's, so the
        // expected 200 holds whichever entry the service takes.
        QCOMPARE(fetch(m_network, page, {{"X-Forwarded-For", "198.51.100.7, 203.0.113.9"}}).status,
                 expectedSecond);
    }

    // Nothing a client sends may bring the service down.
    void garbageRequests_data() {
        // Each row is written to the socket exactly as it stands, with no client library to tidy
        // it up.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("words") << QByteArray("GARBAGE\r\n\r\n");
        // The explicit length 19 keeps the leading NUL, where the char* constructor alone would
        // stop at it.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01 nonsense \r\n\r\n", 19);
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n\r\n\r\n");
        QTest::newRow("no version") << QByteArray("GET /overeni-dokladu/simple/?number=1&type=0\r\n\r\n");
        QTest::newRow("unknown method") << QByteArray("BREW /coffee HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::newRow("absurd version") << QByteArray("GET / HTTP/9.9\r\nHost: x\r\n\r\n");
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost x\r\nBroken\r\n\r\n");
        QTest::newRow("negative length") << QByteArray("GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n");
        // Twenty nines, about 1e20, is more than a signed 64-bit integer can hold (about 9.2e18).
        QTest::newRow("huge length") << QByteArray(
            "GET / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n");
        QTest::newRow("bad chunk") << QByteArray(
            "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\n");
        QTest::newRow("very long path")
            << QByteArray("GET /" + QByteArray(100000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::newRow("very long header")
            << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(300000, 'b') + "\r\n\r\n");
        // 2 MiB with no line end at all, so a reader waiting for one has to give up on size.
        QTest::newRow("endless line") << QByteArray(2 * 1024 * 1024, 'A');
        QTest::newRow("websocket upgrade")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QTest::newRow("absolute target") << QByteArray("GET http://evil.example/download/ HTTP/1.1\r\n\r\n");
        QTest::newRow("percent NUL in path") << QByteArray("GET /download/%00 HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    void garbageRequests() {
        QFETCH(QByteArray, bytes);
        // Waits up to 300 ms. The row passes whether the service answers with an HTTP status line
        // or says nothing, but not on any other bytes.
        const RawExchange exchange = rawExchange(m_service->port(), bytes, 300);
        // Whatever came back is HTTP or nothing.
        QVERIFY2(exchange.received.isEmpty() || exchange.received.startsWith("HTTP/1.1 "),
                 exchange.received.left(80).constData());
        // Run after every row, so a row that broke the service fails itself and not the next test.
        verifyStillServing();
    }

    // Both inputs are over what the service takes for a request head: 2 MiB without a line end,
    // and one header of 100 KiB. The service must close the connection itself within 2 s and must
    // not answer either one as a success.
    void oversizedRequestClosesConnection() {
        for (const QByteArray& bytes : {QByteArray(2 * 1024 * 1024, 'A'),
                                        "GET / HTTP/1.1\r\nX: " + QByteArray(100 * 1024, 'b') + "\r\n\r\n"}) {
            const RawExchange exchange = rawExchange(m_service->port(), bytes, 2000);
            QVERIFY(exchange.closedByService);
            QVERIFY(!exchange.received.startsWith("HTTP/1.1 200"));
        }
    }

    // The size limit is for one request: a client that keeps its connection
    // for many requests is not cut off.
    void longKeepAliveConnectionIsNotCut() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_service->port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // 207 bytes: a 20-character number and a 100-character User-Agent. Type 9 makes every
        // answer the digit 0, so nothing waits on the register.
        const QByteArray request =
            "GET /overeni-dokladu/simple/?number=" + QByteArray(20, 'K') +
            "&type=9 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + QByteArray(100, 'u') + "\r\n\r\n";
        // 131072 / 207 = 633, plus 1 gives 634 rounds, or 131238 bytes on one connection. That is
        // over twice 64 KiB, so a limit counted over the whole connection rather than per request
        // would cut it.
        const int rounds = 2 * 64 * 1024 / int(request.size()) + 1;
        for (int i = 0; i < rounds; ++i) {
            socket.write(request);
            QByteArray answer;
            // Each answer ends in its blank line followed by the body 0, so reading up to that
            // keeps requests and answers one for one.
            while (!answer.endsWith("\r\n\r\n0")) {
                // The service runs on this thread: wait with its events going.
                QSignalSpy readable(&socket, &QIODevice::readyRead);
                // Bytes already buffered count without waiting. Otherwise the loop waits up to 2 s
                // for readyRead, and that wait runs the event loop.
                QVERIFY2(socket.bytesAvailable() > 0 || readable.wait(2000),
                         qPrintable(QStringLiteral("round %1").arg(i)));
                answer += socket.readAll();
            }
        }
        // After all the rounds the connection must still be open.
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    void idleConnectionIsClosed() {
        ServiceOptions quick = options();
        quick.registerTimeoutMs = 100;
        quick.limits.idleTimeoutMs = 100; // raised to the register time-out and a second
        const auto service = start(quick);
        QElapsedTimer clock;
        clock.start();
        // A request line whose head is never finished, after which the client sends nothing more.
        const RawExchange exchange = rawExchange(service->port(), "GET / HTTP/1.1\r\n", 4000);
        QVERIFY(exchange.closedByService);
        // The 100 ms asked for is raised to 100 + 1000 = 1100 ms. A close at about 100 ms fails
        // the lower bound of 1000 ms, and one that never comes fails the upper bound of 3000 ms.
        QVERIFY2(clock.elapsed() >= 1000 && clock.elapsed() < 3000,
                 qPrintable(QString::number(clock.elapsed())));
    }

    // With maxPerClient 2, all three TCP connects succeed. The service then closes the third while
    // the first two stay open.
    void connectionsPerClientAreLimited() {
        ServiceOptions few = options();
        few.limits.maxPerClient = 2;
        const auto service = start(few);
        QTcpSocket first, second, third;
        for (QTcpSocket* socket : {&first, &second, &third}) {
            socket->connectToHost(QHostAddress::LocalHost, service->port());
            QVERIFY(socket->waitForConnected(1000));
        }
        QTRY_COMPARE(third.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(first.state(), QAbstractSocket::ConnectedState);
        // The refused third connection is not counted among the open ones.
        QCOMPARE(service->guard().openConnections(), 2);
        first.abort();
        // After the abort the count falls to 1, so a client that leaves frees its place.
        QTRY_COMPARE(service->guard().openConnections(), 1);
    }

    // However slowly the bytes come, a request head has a deadline: from the
    // connection's start, and again from the moment all its answers are out.
    void slowRequestHeadIsCutOff_data() {
        QTest::addColumn<QByteArray>("first"); // a whole request answered before the slow one
        QTest::addColumn<QByteArray>("drip");  // sent a byte every 100 ms; empty: nothing
        // The empty number gives an immediate 0 that never waits for the register.
        const QByteArray request = "GET /overeni-dokladu/simple/?number=&type=0 HTTP/1.1\r\nHost: x\r\n\r\n";
        QTest::newRow("silent from the start") << QByteArray() << QByteArray();
        // Over 200 bytes at one byte per 100 ms takes more than 20 s, far past the 600 ms
        // deadline.
        QTest::newRow("head trickled") << QByteArray() << "GET / HTTP/1.1\r\nX-Slow: " + QByteArray(200, 'a');
        QTest::newRow("kept connection, silent") << request << QByteArray();
        QTest::newRow("kept connection, next head trickled")
            << request << "GET / HTTP/1.1\r\nX-Slow: " + QByteArray(200, 'a');
    }
    void slowRequestHeadIsCutOff() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, drip);
        ServiceOptions quick = options();
        quick.limits.headerTimeoutMs = 600;
        const auto service = start(quick);

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, service->port());
        QVERIFY(socket.waitForConnected(1000));
        QElapsedTimer clock;
        clock.start();
        // The first request is answered in full before the slow part starts. The clock is then
        // restarted so the window below is measured from the moment the answers were out.
        if (!first.isEmpty()) {
            socket.write(first);
            QByteArray answer;
            while (!answer.endsWith("\r\n\r\n0")) {
                QSignalSpy readable(&socket, &QIODevice::readyRead);
                QVERIFY(socket.bytesAvailable() > 0 || readable.wait(2000));
                answer += socket.readAll();
            }
            clock.restart();
        }
        QTimer dripper;
        qsizetype next = 0;
        // socket is the context, so the lambda stops firing if the socket goes. It writes one byte
        // per tick until drip is used up, and with an empty drip it sends nothing.
        connect(&dripper, &QTimer::timeout, &socket, [&] {
            if (next < drip.size())
                socket.write(drip.mid(next++, 1));
        });
        dripper.start(100);
        // Waits up to 5 s for the service to close. The window of 550 to 1600 ms means not before
        // the 600 ms deadline, less a little slack, and not long after it.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        QVERIFY2(clock.elapsed() >= 550 && clock.elapsed() < 1600,
                 qPrintable(QString::number(clock.elapsed())));
        // The service must also drop the connection from its own count.
        QTRY_COMPARE(service->guard().openConnections(), 0);
    }

    // The deadline covers the TLS handshake too: a client that starts one and
    // never finishes it is closed like any slow one.
    void stalledTlsHandshakeIsCutOff() {
        ServiceOptions secure = options();
        // Certificate and key come from the folder named by the LORVENA_SERVICE_TEST_DATA
        // environment variable. httpsWithCertificate uses the same files.
        secure.certificateFile =
            qEnvironmentVariable("LORVENA_SERVICE_TEST_DATA") + QStringLiteral("/localhost.crt");
        secure.keyFile = qEnvironmentVariable("LORVENA_SERVICE_TEST_DATA") + QStringLiteral("/localhost.key");
        secure.limits.headerTimeoutMs = 600;
        const auto service = start(secure);
        QVERIFY(service->port() != 0);
        QElapsedTimer clock;
        clock.start();
        // These three bytes are all that is sent. The service must close within the same 550 to
        // 1600 ms window as a slow plain head.
        const RawExchange exchange = rawExchange(service->port(), QByteArray("\x16\x03\x01", 3), 4000);
        QVERIFY(exchange.closedByService);
        QVERIFY2(clock.elapsed() >= 550 && clock.elapsed() < 1600,
                 qPrintable(QString::number(clock.elapsed())));
    }

    // The deadline is the client's: a connection whose answer waits for the
    // register is not cut.
    void answerWaitingForTheRegisterIsKept() {
        // A header deadline of 300 ms, a register delay of 900 ms and a register time-out of 3000
        // ms. The head is complete at once, so all the waiting is the service's own, and
        // rawExchange's 1500 ms is enough to see the answer.
        ServiceOptions quick = options();
        quick.limits.headerTimeoutMs = 300;
        quick.registerTimeoutMs = 3000;
        const auto service = start(quick);
        m_register.answer(QStringLiteral("SLOWREG1"), {StandInRegister::listed("SLOWREG1"), 200, 900});
        const RawExchange exchange = rawExchange(
            service->port(),
            "GET /overeni-dokladu/simple/?number=SLOWREG1&type=0 HTTP/1.1\r\nHost: x\r\n\r\n", 1500);
        QVERIFY(exchange.received.startsWith("HTTP/1.1 200"));
        // The body is the digit 1 from the delayed listed answer, not a cut connection.
        QVERIFY(exchange.received.endsWith("\r\n\r\n1"));
    }

    // Hundreds of clients from many addresses, each under the per-address
    // limit, trickle request heads and reconnect as soon as they are closed;
    // they are more than the service takes at once. An honest client is
    // still answered at once, and no slow one holds a connection past the
    // head deadline.
    void slowClientsCannotLockOut() {
        ServiceOptions crowded = options();
        crowded.limits.headerTimeoutMs = 1500;
        const auto service = start(crowded);
        const int addresses = 18;
        const int perAddress = crowded.limits.maxPerClient;
        // The crowd can fill the service: 18 addresses times maxPerClient is more than
        // maxConnections, while no single address goes over its own limit.
        QVERIFY(addresses * perAddress > crowded.limits.maxConnections);

        // One slow client: its socket, the local address it binds to, how long it has been
        // connected, and the index of the next head byte to send.
        struct Slow {
            std::unique_ptr<QTcpSocket> socket;
            QHostAddress from;
            QElapsedTimer since; // from the moment it is connected
            qsizetype sent = 0;
        };
        // The longest time any slow connection stayed open, and how many connections were closed
        // under the clients, both updated by the disconnected handler.
        qint64 longestHeld = 0;
        int closedByService = 0;
        bool connecting = true;
        QObject scope; // reconnections still queued end with the test
        // Sized once and not resized before clear(), so the &client pointers captured in the
        // handlers stay valid all through the run.
        std::vector<Slow> slow(static_cast<size_t>(addresses * perAddress));
        // If a check fails and the test returns early, this stops the reconnects and cuts every
        // socket's signals, so no handler touches locals that are being destroyed.
        auto quiet = qScopeGuard([&] {
            connecting = false;
            for (Slow& client : slow) {
                if (client.socket)
                    client.socket->disconnect();
            }
        });
        // 33 bytes of request line and headers plus 4096 filler bytes, with no end of head. At one
        // byte per 200 ms, only about 8 bytes get through within the 1500 ms deadline.
        const QByteArray head = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + QByteArray(4096, 'a');
        // Creates the client's socket again, bound to its address, and connects. since stays
        // invalid until the connection is made, so time spent connecting is not counted as held.
        std::function<void(Slow&)> open = [&](Slow& client) {
            client.socket = std::make_unique<QTcpSocket>();
            QTcpSocket* socket = client.socket.get();
            socket->bind(client.from);
            client.sent = 0;
            client.since.invalidate();
            connect(socket, &QAbstractSocket::connected, socket,
                    [pointer = &client] { pointer->since.start(); });
            // On close, the handler records how long the connection was held, counts it and queues
            // a reconnect. deleteLater now owns the socket, so the unique_ptr gives it up with
            // release() instead of deleting it inside its own signal.
            connect(socket, &QAbstractSocket::disconnected, socket, [&, socket, pointer = &client] {
                if (pointer->since.isValid())
                    longestHeld = qMax(longestHeld, pointer->since.elapsed());
                ++closedByService;
                socket->disconnect();
                socket->deleteLater();
                (void)pointer->socket.release();
                // Tied to scope, so a reconnect still queued when the test ends is dropped with
                // it. Running from the event loop keeps open() out of the signal of the socket
                // being replaced.
                QTimer::singleShot(0, &scope, [&, pointer] {
                    if (connecting)
                        open(*pointer);
                });
            });
            socket->connectToHost(QHostAddress::LocalHost, service->port());
        };
        for (size_t i = 0; i < slow.size(); ++i) {
            slow[i].from = QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + int(i) % addresses));
            open(slow[i]);
        }
        QTimer dripper; // one header byte from each of them every 200 ms
        // Only connected sockets are written to. client.sent wraps around the head, though no
        // connection lives long enough to reach the end.
        connect(&dripper, &QTimer::timeout, this, [&] {
            for (Slow& client : slow) {
                if (client.socket && client.socket->state() == QAbstractSocket::ConnectedState)
                    client.socket->write(head.mid(client.sent++ % head.size(), 1));
            }
        });
        dripper.start(200);

        // The honest checks start only once the crowd holds every place the service has.
        QTRY_COMPARE_WITH_TIMEOUT(service->guard().openConnections(), crowded.limits.maxConnections, 5000);
        QElapsedTimer run;
        run.start();
        int honest = 0;
        // About every 700 ms for 4 s, a fresh manager asks about a new number and must get 1
        // within a second, while the crowd keeps every place taken.
        while (run.elapsed() < 4000) {
            QTest::qWait(700);
            m_register.answerListed(QStringLiteral("HONEST%1").arg(honest));
            QNetworkAccessManager network;
            QElapsedTimer answered;
            answered.start();
            const Fetched fetched = fetch(
                network, url(QStringLiteral("/overeni-dokladu/simple/?number=HONEST%1&type=0").arg(honest),
                             service.get()));
            QCOMPARE(fetched.error, QNetworkReply::NoError);
            QCOMPARE(fetched.body, QByteArray("1"));
            QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed())));
            ++honest;
        }
        // From here the clean-up runs by hand: stop reconnecting and dripping, check the counts,
        // then cut signals before clear(), so that destroying the sockets cannot reach the
        // handlers.
        quiet.dismiss();
        connecting = false;
        dripper.stop();
        // Everyone of the first crowd has been closed, and reconnected, at least once.
        QVERIFY2(closedByService >= int(slow.size()), qPrintable(QString::number(closedByService)));
        // No slow connection stayed open for 1500 + 1000 = 2500 ms or more.
        QVERIFY2(longestHeld < crowded.limits.headerTimeoutMs + 1000,
                 qPrintable(QString::number(longestHeld)));
        for (Slow& client : slow) {
            if (client.socket)
                client.socket->disconnect();
        }
        slow.clear();
        QTRY_COMPARE(service->guard().openConnections(), 0);
    }

    // An answer that waits for the register must not overtake or be overtaken
    // on the same connection, nor be written to a client that has gone.
    void pipelinedAnswersKeepTheirOrder() {
        // PIPE1 waits 200 ms at the register, while the second request, with an empty number,
        // could be answered at once. The first body must still be 1 and the last 0.
        m_register.answer(QStringLiteral("PIPE1"), {StandInRegister::listed("PIPE1"), 200, 200});
        const RawExchange exchange =
            rawExchange(m_service->port(),
                        "GET /overeni-dokladu/simple/?number=PIPE1&type=0 HTTP/1.1\r\nHost: x\r\n\r\n"
                        "GET /overeni-dokladu/simple/?number=&type=0 HTTP/1.1\r\nHost: x\r\n\r\n",
                        800);
        const QByteArray& text = exchange.received;
        QCOMPARE(text.count("HTTP/1.1 200"), 2);
        // The first body begins after the first blank line, and its single byte must be PIPE1's
        // digit.
        const qsizetype firstBody = text.indexOf("\r\n\r\n") + 4;
        QCOMPARE(text.mid(firstBody, 1), QByteArray("1"));
        QVERIFY(text.endsWith("\r\n\r\n0"));
    }

    // Input that is not a request is answered with a status and the
    // connection closed, after the answer to a good request before it.
    void malformedRequestIsAnsweredAndClosed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::newRow("words") << QByteArray("GARBAGE\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request\r\n");
        QTest::newRow("header without colon")
            << QByteArray("GET / HTTP/1.1\r\nHost x\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request\r\n");
        // A bare LF inside the X header would hide a Content-Length from a reader that splits
        // lines only on CRLF. The request has to be refused.
        QTest::newRow("bare LF smuggling a length")
            << QByteArray("GET / HTTP/1.1\r\nX: 1\nContent-Length: 5\r\n\r\n")
            << QByteArray("HTTP/1.1 400 Bad Request\r\n");
        QTest::newRow("version 2.0") << QByteArray("GET / HTTP/2.0\r\n\r\n")
                                     << QByteArray("HTTP/1.1 505 HTTP Version Not Supported\r\n");
        QTest::newRow("chunked body")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
            << QByteArray("HTTP/1.1 501 Not Implemented\r\n");
        // 70000 bytes are declared but never sent, so the 413 has to come from the header alone.
        QTest::newRow("body over the limit") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 70000\r\n\r\n")
                                             << QByteArray("HTTP/1.1 413 Payload Too Large\r\n");
        QTest::newRow("head over the limit")
            << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(70000, 'b') + "\r\n\r\n")
            << QByteArray("HTTP/1.1 431 Request Header Fields Too Large\r\n");
    }
    void malformedRequestIsAnsweredAndClosed() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, statusLine);
        const QByteArray good = "GET /overeni-dokladu/simple/?number=&type=0 HTTP/1.1\r\nHost: x\r\n\r\n";
        // good, then bad, then good. The first is answered with 200, the bad one with its status
        // and Connection: close, and the last must not be answered at all.
        const RawExchange exchange = rawExchange(m_service->port(), good + bytes + good, 1000);
        QVERIFY(exchange.closedByService);
        const QByteArray& text = exchange.received;
        QVERIFY2(text.startsWith("HTTP/1.1 200 OK\r\n"), text.left(60).constData());
        // The search starts at 1 to pass the first status line and find the second.
        const qsizetype second = text.indexOf("HTTP/1.1 ", 1);
        QVERIFY2(second > 0, text.constData());
        QCOMPARE(text.mid(second, statusLine.size()), statusLine);
        QVERIFY(text.indexOf("Connection: close\r\n", second) > 0);
        // Nothing after the bad request is taken as a request.
        QCOMPARE(text.count("HTTP/1.1 "), 2);
        verifyStillServing();
    }

    // Who ends the connection: HTTP/1.1 keeps it unless the client says
    // close, HTTP/1.0 closes it unless the client asks to keep it.
    void connectionKeptOrClosed_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QByteArray>("connectionHeader"); // in the answer; empty: none
        // The empty number gives the immediate 0 answer that every row ends on.
        const QByteArray path = "GET /overeni-dokladu/simple/?number=&type=0 ";
        QTest::newRow("HTTP/1.1") << path + "HTTP/1.1\r\nHost: x\r\n\r\n" << false << QByteArray();
        QTest::newRow("HTTP/1.1, close") << path + "HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
                                         << true << QByteArray("Connection: close");
        QTest::newRow("HTTP/1.0") << path + "HTTP/1.0\r\n\r\n" << true << QByteArray("Connection: close");
        QTest::newRow("HTTP/1.0, keep-alive") << path + "HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"
                                              << false << QByteArray("Connection: keep-alive");
    }
    void connectionKeptOrClosed() {
        QFETCH(QByteArray, request);
        QFETCH(bool, closed);
        QFETCH(QByteArray, connectionHeader);
        // The same request twice in one write: after a closing answer the second gets none.
        const RawExchange exchange = rawExchange(m_service->port(), request + request, 600);
        QCOMPARE(exchange.closedByService, closed);
        // One answer when the connection is closed, two when it is kept.
        QCOMPARE(exchange.received.count("HTTP/1.1 200 OK\r\n"), closed ? 1 : 2);
        QVERIFY(exchange.received.endsWith("\r\n\r\n0"));
        // With HTTP/1.1 the answer carries no Connection header at all. In the other rows it
        // states the outcome.
        if (connectionHeader.isEmpty())
            QVERIFY(!exchange.received.contains("Connection:"));
        else
            QVERIFY(exchange.received.contains(connectionHeader + "\r\n"));
    }

    // Many requests in one write, of several kinds, answered in their order.
    void manyPipelinedRequestsInOneWrite() {
        QByteArray requests;
        QList<QByteArray> expected;
        // 150 requests cycle through three kinds: a check with an empty number, a 404 path unique
        // to its index, and a HEAD on /stav/.
        for (int i = 0; i < 150; ++i) {
            switch (i % 3) {
            case 0:
                requests += "GET /overeni-dokladu/simple/?number=&type=0 HTTP/1.1\r\nHost: x\r\n\r\n";
                expected << "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
                break;
            case 1:
                requests += "GET /nikde/" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
                expected << "HTTP/1.1 404 Not Found\r\n";
                break;
            default:
                requests += "HEAD /stav/ HTTP/1.1\r\nHost: x\r\n\r\n";
                expected << "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n";
                break;
            }
        }
        const RawExchange exchange = rawExchange(m_service->port(), requests, 1500);
        // None of the 150 requests asks for a close, so the connection must stay open.
        QVERIFY(!exchange.closedByService);
        const QByteArray& text = exchange.received;
        qsizetype at = 0;
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(text.mid(at, expected[i].size()) == expected[i], qPrintable(QString::number(i)));
            // The next answer starts after this one's head and body.
            const qsizetype headEnd = text.indexOf("\r\n\r\n", at);
            // Content-Length is searched from this answer's start and must lie before its head
            // ends, so it belongs to this answer and not the next.
            const qsizetype lengthAt = text.indexOf("Content-Length: ", at);
            QVERIFY(headEnd > 0 && lengthAt > 0 && lengthAt < headEnd);
            // 16 is the length of "Content-Length: ", and the value runs to the next CRLF.
            const qsizetype length =
                text.mid(lengthAt + 16, text.indexOf("\r\n", lengthAt) - lengthAt - 16).toLongLong();
            // HEAD answers (i % 3 == 2) state a length but carry no body, so only their head is
            // skipped.
            at = headEnd + 4 + (i % 3 == 2 ? 0 : length);
        }
        // Landing exactly on the end means nothing was sent beyond the 150 answers.
        QCOMPARE(at, text.size());
    }

    // The document query read from the request as sent agrees with Qt's
    // reading of it, escapes or not.
    void encodedQueryReadsAsUrlQuery_data() {
        QTest::addColumn<QByteArray>("query");
        // Covers order, absence, repeats, a name without '=', a second '=', stray '&', the case of
        // names, '+', the 20 and 21 character limits, escapes in values and names, broken escapes,
        // NUL, a multibyte letter and an escaped '&'.
        for (const char* query : {"number=123456&type=0",
                                  "type=4&number=AB12",
                                  "number=123456",
                                  "type=0",
                                  "",
                                  "number=&type=0",
                                  "number=123456&type=",
                                  "number=123456&type=1",
                                  "number=123456&type=00",
                                  "number=1&number=2&type=0",
                                  "number=1&type=0&type=0",
                                  "number&type=0",
                                  "number=1=2&type=0",
                                  "&&number=7&&type=5&&",
                                  "Number=1&type=0",
                                  "number=123+456&type=0",
                                  "number=123456789012345678901&type=0",
                                  "number=12345678901234567890&type=0",
                                  "number=%31%32&type=%30",
                                  "num%62er=12&type=0",
                                  "number=12%G1&type=0",
                                  "number=12%00&type=0",
                                  "number=%C4%8CR1&type=0",
                                  "number=1%26type%3D0",
                                  "x=1&number=55&y&type=5"})
            QTest::newRow(query) << QByteArray(query);
    }
    // documentQueryFrom takes either the raw query bytes or a QUrlQuery. Both must accept and
    // refuse the same rows and give the same number and type.
    void encodedQueryReadsAsUrlQuery() {
        QFETCH(QByteArray, query);
        const auto direct = documentQueryFrom(QByteArrayView(query));
        const auto viaQt = documentQueryFrom(QUrlQuery(QString::fromLatin1(query)));
        QCOMPARE(direct.has_value(), viaQt.has_value());
        if (direct) {
            QCOMPARE(direct->number, viaQt->number);
            QCOMPARE(direct->type, viaQt->type);
        }
    }

    void sinceTextAsTheRegisterWritesIt_data() {
        QTest::addColumn<QDate>("date");
        QTest::newRow("one digit each") << QDate(2023, 2, 3);
        QTest::newRow("two digits each") << QDate(1999, 12, 31);
        QTest::newRow("new year") << QDate(2000, 1, 1);
        QTest::newRow("short year") << QDate(987, 10, 5);
        QTest::newRow("year one") << QDate(1, 1, 9);
        QTest::newRow("far future") << QDate(12345, 6, 7);
        // A year before the common era, for which QDate uses negative numbers.
        QTest::newRow("before the common era") << QDate(-44, 3, 15);
        QTest::newRow("invalid") << QDate();
    }
    // sinceText must equal QDate's own d.M.yyyy form for every row, invalid date included. That
    // form writes day and month without leading zeros, e.g. 3.2.2023.
    void sinceTextAsTheRegisterWritesIt() {
        QFETCH(QDate, date);
        QCOMPARE(MirroredLookup::sinceText(date), date.toString(QStringLiteral("d.M.yyyy")));
    }

    void clientGoneBeforeTheRegisterAnswers() {
        m_register.answer(QStringLiteral("GONE1"), {StandInRegister::listed("GONE1"), 200, 200});
        {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_service->port());
            QVERIFY(socket.waitForConnected(1000));
            // The result page is used here, not the simple endpoint. The client leaves after 50
            // ms, well before the answer that takes 200 ms.
            socket.write(
                "GET /overeni-dokladu/vysledek-overeni/?number=GONE1&type=0 HTTP/1.1\r\nHost: x\r\n\r\n");
            QVERIFY(socket.waitForBytesWritten(1000));
            QTest::qWait(50);
            socket.abort();
        }
        // The register is still asked once, though the client has gone.
        QTRY_COMPARE(m_register.requestsFor(QStringLiteral("GONE1")), 1);
        // 400 ms lets the 200 ms answer arrive and be handled with no client to write to, before
        // checking that the service still serves.
        QTest::qWait(400);
        verifyStillServing();
    }

    void resultPage_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("registerBody");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // The listed row passes a listed-since date, 3.2.2023, which the page must show. 5.3.2024
        // is the updated date of both listed and notListed replies, as registerReplyParsing also
        // expects.
        QTest::newRow("listed") << "number=PAGE1&type=0" << StandInRegister::listed("PAGE1", "3.2.2023")
                                << QStringList{"občanský průkaz",   "PAGE1",    "JE v evidenci",
                                               "5.3.2024",          "3.2.2023", "Co dělat dál",
                                               "jiný platný doklad"}
                                << QStringList{"není v evidenci"};
        QTest::newRow("not listed") << "number=PAGE2&type=4" << StandInRegister::notListed("PAGE2")
                                    << QStringList{"cestovní pas",    "centrálně vydávaný", "PAGE2",
                                                   "není v evidenci", "5.3.2024",           "Co dělat dál"}
                                    << QStringList{"JE v evidenci", "neplatný od"};
        QTest::newRow("register error")
            << "number=PAGE3&type=5" << StandInRegister::error("Chybný dotaz")
            << QStringList{"vydaný okresním úřadem", "PAGE3", "nepodařilo", "Chybný dotaz", "Co dělat dál"}
            << QStringList{"JE v evidenci", "není v evidenci"};
        // These two rows prime no register answer. The foreign document has an empty type, and the
        // page must say it cannot be checked.
        QTest::newRow("foreign document")
            << "number=X1234&type=" << QByteArray() << QStringList{"X1234", "ověřit nelze", "Co dělat dál"}
            << QStringList{"JE v evidenci"};
        // Percent-escaped markup as the number. The page must show it as escaped text and must not
        // contain a raw <script> anywhere.
        QTest::newRow("markup in the number is shown as text")
            << "number=%3Cscript%3Ealert(1)%3C/script%3E&type=0" << QByteArray()
            << QStringList{"&lt;script&gt;", "nemá správný tvar"} << QStringList{"<script>"};
    }
    void resultPage() {
        QFETCH(QString, query);
        QFETCH(QByteArray, registerBody);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // The number is read from the row's query, so the answer is primed for exactly the number
        // the page will ask about.
        const QString number = QUrlQuery(query).queryItemValue(QStringLiteral("number"));
        // Rows with an empty body prime nothing.
        if (!registerBody.isEmpty())
            m_register.answer(number, {registerBody});
        const Fetched fetched =
            fetch(m_network, url(QStringLiteral("/overeni-dokladu/vysledek-overeni/?") + query));
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.contentType, QByteArray("text/html; charset=utf-8"));
        const QString html = QString::fromUtf8(fetched.body);
        for (const QString& text : present)
            QVERIFY2(html.contains(text), qPrintable(text));
        for (const QString& text : absent)
            QVERIFY2(!html.contains(text), qPrintable(text));
    }

    void helpPages_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("present");
        QTest::newRow("frequent questions")
            << "/casto-kladene-dotazy/" << QStringList{"Často kladené dotazy", "Nastavení tisku doložek"};
        QTest::newRow("download") << "/download/" << QStringList{"nejnovější verzi", "7.41"};
        QTest::newRow("eDoklady") << "/edoklady"
                                  << QStringList{"„Exportovat údaje“", "„Kopírovat do schránky“",
                                                 "LEGALIZACE",
                                                 "Vložit data ze čtečky ověřovatele - eDoklady"};
        QTest::newRow("home") << "/" << QStringList{"/files/lorvena-manual.pdf", "/casto-kladene-dotazy/"};
    }
    void helpPages() {
        QFETCH(QString, path);
        QFETCH(QStringList, present);
        const Fetched fetched = fetch(m_network, url(path));
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.contentType, QByteArray("text/html; charset=utf-8"));
        const QString html = QString::fromUtf8(fetched.body);
        // Every help page must be a whole HTML document in Czech, not a fragment.
        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(html.contains(QStringLiteral("<html lang=\"cs\">")));
        for (const QString& text : present)
            QVERIFY2(html.contains(text), qPrintable(text));
    }

    // Each installer is offered with its own system's steps and data folder
    // only: a clerk on Windows never reads apt, one on Linux never %APPDATA%.
    void downloadPageKeepsSystemsApart_data() {
        QTest::addColumn<QStringList>("installers");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("linux");
        QTest::newRow("both") << QStringList{"lorvena_7.41_amd64.deb", "lorvena-service_7.41_amd64.deb",
                                             "lorvena-setup.exe"}
                              << true << true;
        QTest::newRow("Debian packages only") << QStringList{"lorvena_7.41_amd64.deb"} << false << true;
        QTest::newRow("Windows installer only") << QStringList{"lorvena-setup.exe"} << true << false;
        QTest::newRow("none") << QStringList() << false << false;
    }
    void downloadPageKeepsSystemsApart() {
        QFETCH(QStringList, installers);
        QFETCH(bool, windows);
        QFETCH(bool, linux);
        // Pages::download is called directly with a version and installer names, without any
        // server.
        const QString html = QString::fromUtf8(Pages::download(QStringLiteral("7.41"), installers));
        // The page's sections, by their headings.
        QMap<QString, QString> sections;
        // Splitting on <h2> leaves the text before the first heading in parts[0], which is
        // skipped. Each other part runs from one heading's text to the next heading, and is keyed
        // by the text before </h2>.
        const QStringList parts = html.split(QStringLiteral("<h2>"));
        for (qsizetype i = 1; i < parts.size(); ++i)
            sections.insert(parts[i].section(QStringLiteral("</h2>"), 0, 0), parts[i]);
        const QString windowsText = sections.value(QStringLiteral("Windows"));
        const QString linuxText = sections.value(QStringLiteral("Linux (Debian, Ubuntu)"));
        // A system's section appears exactly when at least one of its installers is given.
        QCOMPARE(!windowsText.isEmpty(), windows);
        QCOMPARE(!linuxText.isEmpty(), linux);
        const QStringList windowsMarks = {
            QStringLiteral("%APPDATA%"), QStringLiteral("Spusťte instalační soubor"), QStringLiteral(".exe")};
        const QStringList linuxMarks = {QStringLiteral("apt install"),
                                        QStringLiteral("~/.local/share/Lorvena"), QStringLiteral(".deb")};
        for (const QString& mark : windowsMarks) {
            // Each Windows mark is on the page only when there is a Windows section, never in the
            // Linux section, and always in its own. The Linux loop below checks the same the other
            // way round.
            QCOMPARE(html.contains(mark), windows);
            QVERIFY2(!linuxText.contains(mark), qPrintable(mark));
            if (windows)
                QVERIFY2(windowsText.contains(mark), qPrintable(mark));
        }
        for (const QString& mark : linuxMarks) {
            QCOMPARE(html.contains(mark), linux);
            QVERIFY2(!windowsText.contains(mark), qPrintable(mark));
            if (linux)
                QVERIFY2(linuxText.contains(mark), qPrintable(mark));
        }
        // Each installer is linked exactly once.
        for (const QString& name : installers)
            QCOMPARE(html.count(QStringLiteral("href=\"/download/%1\"").arg(name)), 1);
        // The on-request text appears only when no installer is given.
        QCOMPARE(html.contains(QStringLiteral("na požádání")), installers.isEmpty());
    }

    // Files given with --installer are offered on the download page and served
    // byte for byte; a name that cannot be an address or a file that cannot be
    // read is left out, and nothing else under /download/ is served.
    void offeredDownloads() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Returns the path of the written file, or an empty QString if it could not be opened or
        // written in full.
        auto write = [&dir](const QString& name, const QByteArray& data) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() ? file.fileName()
                                                                                      : QString();
        };
        // The package holds a NUL, 70000 filler bytes, CR LF and a 0xff byte, so only a byte-exact
        // answer of its whole length compares equal.
        QByteArray package("!<arch>\ndebian-binary");
        package.append('\0').append(QByteArray(70000, 'x')).append("\r\n\xff");
        const QByteArray setup("MZ setup");
        const QString packageFile = write(QStringLiteral("lorvena_7.41_amd64.deb"), package);
        const QString setupFile = write(QStringLiteral("lorvena-setup.exe"), setup);
        const QString spaced = write(QStringLiteral("bad name.exe"), "x");
        // A second file with an offered name, in another folder, so the same name is given twice.
        const QString shadow = dir.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(shadow));
        QVERIFY(QFile::copy(setupFile, shadow + QStringLiteral("/lorvena-setup.exe")));

        ServiceOptions offering = options();
        // Two good files, a name with a blank, a file that does not exist, and the copy with the
        // duplicate name.
        offering.installerFiles = {packageFile, setupFile, spaced,
                                   dir.filePath(QStringLiteral("missing.deb")),
                                   shadow + QStringLiteral("/lorvena-setup.exe")};
        const auto service = start(offering);
        QVERIFY(service->port() != 0);

        const Fetched page = fetch(m_network, url(QStringLiteral("/download/"), service.get()));
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        QVERIFY(html.contains(QStringLiteral("href=\"/download/lorvena_7.41_amd64.deb\"")));
        QVERIFY(html.contains(QStringLiteral("href=\"/download/lorvena-setup.exe\"")));
        // The duplicate name is still linked only once.
        QCOMPARE(html.count(QStringLiteral("href=\"/download/lorvena-setup.exe\"")), 1);
        QVERIFY(html.contains(QStringLiteral("sudo apt install ./lorvena_7.41_amd64.deb")));
        QVERIFY(html.contains(QStringLiteral("<h2>Windows</h2>")));
        QVERIFY(html.contains(QStringLiteral("<code>lorvena-setup.exe /S</code>")));
        QVERIFY(!html.contains(QStringLiteral("missing.deb")));
        QVERIFY(!html.contains(QStringLiteral("bad name")));
        QVERIFY(!html.contains(QStringLiteral("na požádání")));

        const Fetched deb =
            fetch(m_network, url(QStringLiteral("/download/lorvena_7.41_amd64.deb"), service.get()));
        QCOMPARE(deb.status, 200);
        QCOMPARE(deb.body, package);
        QCOMPARE(deb.contentType, QByteArray("application/vnd.debian.binary-package"));
        QCOMPARE(deb.header("Content-Disposition"),
                 QByteArray("attachment; filename=\"lorvena_7.41_amd64.deb\""));
        const Fetched exe =
            fetch(m_network, url(QStringLiteral("/download/lorvena-setup.exe"), service.get()));
        QCOMPARE(exe.body, setup);
        QCOMPARE(exe.contentType, QByteArray("application/octet-stream"));

        // A missing file, the name with a blank, the other folder's path, a trailing slash and a
        // change of case all give 404. Only the exact offered names are served.
        for (const char* path :
             {"/download/missing.deb", "/download/bad%20name.exe", "/download/other/lorvena-setup.exe",
              "/download/lorvena_7.41_amd64.deb/", "/download/LORVENA_7.41_AMD64.DEB"})
            QVERIFY2(fetch(m_network, url(QString::fromLatin1(path), service.get())).status == 404, path);

        // Without files the page says where the installer comes from and offers no package steps.
        const QString plain = QString::fromUtf8(fetch(m_network, url(QStringLiteral("/download/"))).body);
        // m_service has no installer files, so its page shows the on-request text and no system
        // sections.
        QVERIFY(plain.contains(QStringLiteral("na požádání")));
        QVERIFY(!plain.contains(QStringLiteral("apt install")));
        QVERIFY(!plain.contains(QStringLiteral("<h2>Windows</h2>")));
    }

    void unknownPathAndMethod() {
        QCOMPARE(fetch(m_network, url(QStringLiteral("/wp-admin/"))).status, 404);
        QCOMPARE(fetch(m_network, url(QStringLiteral("/files/../etc/passwd"))).status, 404);
        // POST with a 2-byte body on a page that exists gives 405, and Allow names the two methods
        // served.
        const RawExchange post = rawExchange(
            m_service->port(), "POST /download/ HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab", 300);
        QVERIFY2(post.received.startsWith("HTTP/1.1 405"), post.received.left(40).constData());
        QVERIFY(post.received.contains("Allow: GET, HEAD"));
        const RawExchange head =
            rawExchange(m_service->port(), "HEAD /download/ HTTP/1.1\r\nHost: x\r\n\r\n", 300);
        QVERIFY(head.received.startsWith("HTTP/1.1 200"));
        // The HEAD answer ends with its blank line: a head with no body.
        QVERIFY(head.received.endsWith("\r\n\r\n"));
    }

    void manualIsARealPdf() {
        const Fetched fetched = fetch(m_network, url(QStringLiteral("/files/lorvena-manual.pdf")));
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.contentType, QByteArray("application/pdf"));
        QVERIFY(fetched.body.startsWith("%PDF-"));
        QVERIFY(fetched.body.trimmed().endsWith("%%EOF"));
        // Page objects are counted as "/Type /Page" followed by a newline, CR, space or slash,
        // which leaves out "/Type /Pages".
        const int pages = fetched.body.count("/Type /Page\n") + fetched.body.count("/Type /Page\r") +
                          fetched.body.count("/Type /Page ") + fetched.body.count("/Type /Page/");
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        // The picture of the main window is laid out with the text.
        QVERIFY(fetched.body.contains("/Subtype /Image"));

        // Without pdftotext the test stops here as skipped, once the checks above have passed.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed: the text of the manual is not checked");
        QTemporaryFile pdf;
        QVERIFY(pdf.open());
        pdf.write(fetched.body);
        pdf.close();
        QProcess process;
        // -enc UTF-8 sets the output encoding, and "-" sends the text to standard output, which is
        // read below.
        process.start(pdftotext,
                      {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf.fileName(), QStringLiteral("-")});
        QVERIFY(process.waitForFinished(10000));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const char* phrase :
             {"Hlavní okno", "VIDIMACE", "LEGALIZACE", "ZÁMĚR", "SCHVÁLENÍ", "ověřovací knihy",
              "Nastavení tisku doložek", "Uložit doložku", "eDoklady", "Kopírovat do schránky",
              "Ovládání klávesnicí", "Ctrl+P", "~/.local/share/Lorvena"})
            QVERIFY2(text.contains(QString::fromUtf8(phrase)), phrase);
    }

    void httpsWithCertificate() {
        ServiceOptions secure = options();
        secure.certificateFile =
            qEnvironmentVariable("LORVENA_SERVICE_TEST_DATA") + QStringLiteral("/localhost.crt");
        secure.keyFile = qEnvironmentVariable("LORVENA_SERVICE_TEST_DATA") + QStringLiteral("/localhost.key");
        const auto service = start(secure);
        QVERIFY(service->port() != 0);

        m_register.answerNotListed(QStringLiteral("TLS1"));
        QNetworkRequest request(
            QUrl(QStringLiteral("https://127.0.0.1:%1/overeni-dokladu/simple/?number=TLS1&type=0")
                     .arg(service->port())));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Only the service's own certificate is trusted as a CA, so the handshake depends on that
        // file alone.
        tls.setCaCertificates(QSslCertificate::fromPath(secure.certificateFile));
        request.setSslConfiguration(tls);
        const Fetched fetched = collect(m_network.get(request));
        QCOMPARE(fetched.error, QNetworkReply::NoError);
        QCOMPARE(fetched.body, QByteArray("2"));

        // Plain HTTP on the TLS port gets no answer.
        const RawExchange plain = rawExchange(service->port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 500);
        // Plain HTTP sent to the TLS port must not be answered with a success.
        QVERIFY(!plain.received.startsWith("HTTP/1.1 200"));
    }

    void registerReplyParsing_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<char>("digit");
        QTest::addColumn<QString>("updated");
        QTest::addColumn<QString>("since");

        QTest::newRow("listed") << StandInRegister::listed("1", "1.2.2020") << '1' << "5.3.2024"
                                << "1.2.2020";
        QTest::newRow("not listed, as the register really answers") << kRealNotListed << '2' << "31.12.2025"
                                                                    << "";
        // An empty evidovano_od is replaced by a date, and a not-listed answer must still give an
        // empty since.
        QTest::newRow("not listed drops a stray date")
            << StandInRegister::notListed("1").replace("evidovano_od=\"\"", "evidovano_od=\"9.9.2009\"")
            << '2' << "5.3.2024"
            << "";
        // A declared windows-1250 encoding must still be read, and it yields the date from the
        // reply.
        QTest::newRow("windows-1250 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?><doklady_neplatne>"
                          "<odpoved aktualizovano=\"1.1.2024\" evidovano=\"ne\"/></doklady_neplatne>")
            << '2' << "1.1.2024"
            << "";
        QTest::newRow("error at the root") << StandInRegister::error("x") << '0' << ""
                                           << "";
        QTest::newRow("error inside the answer")
            << QByteArray("<doklady_neplatne><chyba spatny_dotaz=\"ne\">Chyba</chyba>"
                          "<odpoved evidovano=\"ne\"/></doklady_neplatne>")
            << '0' << ""
            << "";
        // Two answers, one of each verdict, give 0 rather than either one.
        QTest::newRow("two answers") << QByteArray("<doklady_neplatne><odpoved evidovano=\"ne\"/>"
                                                   "<odpoved evidovano=\"ano\"/></doklady_neplatne>")
                                     << '0' << ""
                                     << "";
        // The verdict is case-sensitive, so an upper-case one is unknown and gives 0.
        QTest::newRow("answer in upper case")
            << QByteArray("<doklady_neplatne><odpoved evidovano=\"ANO\"/></doklady_neplatne>") << '0' << ""
            << "";
        QTest::newRow("foreign root") << QByteArray("<html><odpoved evidovano=\"ano\"/></html>") << '0' << ""
                                      << "";
        QTest::newRow("trailing garbage") << StandInRegister::listed("1") + "<x" << '0' << ""
                                          << "";
        // Each entity repeats the one before it ten times. a is 10 characters, so f would expand
        // to 10^6. The reply must be refused with a short failure.
        QTest::newRow("entity expansion")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                          "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
                          "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                          "<doklady_neplatne><chyba>&f;</chyba></doklady_neplatne>")
            << '0' << ""
            << "";
        QTest::newRow("nothing") << QByteArray() << '0' << ""
                                 << "";
    }
    void registerReplyParsing() {
        QFETCH(QByteArray, xml);
        QFETCH(char, digit);
        QFETCH(QString, updated);
        QFETCH(QString, since);
        const RegisterAnswer answer = parseRegisterReply(xml);
        QCOMPARE(answer.digit(), digit);
        if (digit != '0') {
            QCOMPARE(answer.updated, updated);
            QCOMPARE(answer.listedSince, since);
        } else {
            QVERIFY(!answer.failure.isEmpty());
            // The failure stays under 300 characters, so not even the entity row can fill it with
            // expanded text.
            QVERIFY(answer.failure.size() < 300);
        }
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("registerUrl");
        QTest::addColumn<int>("port");

        const QString builtIn = QString::fromLatin1(ServiceOptions::kRegisterUrl);
        // With no arguments the parse is valid: the built-in register URL and port 8080.
        QTest::newRow("defaults") << QStringList{} << "" << true << builtIn << 8080;
        QTest::newRow("environment") << QStringList{} << "http://127.0.0.1:9/r" << true
                                     << "http://127.0.0.1:9/r" << 8080;
        // Options win over the environment: both the register and the port come from the
        // arguments.
        QTest::newRow("option over environment")
            << QStringList{"--register", "http://127.0.0.1:7/o", "--port", "9000"} << "http://127.0.0.1:9/r"
            << true << "http://127.0.0.1:7/o" << 9000;
        QTest::newRow("register without scheme")
            << QStringList{"--register", "127.0.0.1:7"} << "" << false << "" << 0;
        QTest::newRow("register by ftp")
            << QStringList{"--register", "ftp://127.0.0.1/x"} << "" << false << "" << 0;
        QTest::newRow("port out of range") << QStringList{"--port", "70000"} << "" << false << "" << 0;
        QTest::newRow("port not a number") << QStringList{"--port", "80a"} << "" << false << "" << 0;
        QTest::newRow("certificate without key") << QStringList{"--cert", "a.pem"} << "" << false << "" << 0;
        QTest::newRow("bad address") << QStringList{"--address", "localhost:80"} << "" << false << "" << 0;
        QTest::newRow("zero rate") << QStringList{"--rate", "0"} << "" << false << "" << 0;
        QTest::newRow("header time-out too short")
            << QStringList{"--header-timeout", "5"} << "" << false << "" << 0;
        QTest::newRow("stray argument") << QStringList{"extra"} << "" << false << "" << 0;
        QTest::newRow("unknown option") << QStringList{"--colour"} << "" << false << "" << 0;
        QTest::newRow("mirror without a folder") << QStringList{"--mirror", ""} << "" << false << "" << 0;
        QTest::newRow("mirror source by ftp")
            << QStringList{"--mirror", "/tmp/m", "--mirror-source", "ftp://127.0.0.1/f"} << "" << false << ""
            << 0;
        // Max age 0 is refused, and so is 169, one past a week of 7 × 24 = 168 hours.
        QTest::newRow("mirror age zero") << QStringList{"--mirror-max-age", "0"} << "" << false << "" << 0;
        QTest::newRow("mirror age over a week")
            << QStringList{"--mirror-max-age", "169"} << "" << false << "" << 0;
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(bool, valid);
        QFETCH(QString, registerUrl);
        QFETCH(int, port);
        // The environment variable is set only around the parse and removed right after, so no
        // other row or test sees it.
        qputenv("LORVENA_REGISTER_URL", environment.toUtf8());
        QString error;
        // A program name goes in front of the row's arguments.
        const auto parsed =
            parseServiceOptions(QStringList{QStringLiteral("lorvena-service")} + arguments, &error);
        qunsetenv("LORVENA_REGISTER_URL");
        QCOMPARE(parsed.has_value(), valid);
        if (!valid) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(parsed->registerUrl.toString(), registerUrl);
        QCOMPARE(int(parsed->port), port);
        // Every valid row must leave the listening address at localhost, since none of them passes
        // --address.
        QCOMPARE(parsed->address, QHostAddress(QHostAddress::LocalHost));
    }
};

// Provides main, which creates the application object the network classes need and runs the slots.
// The moc include below is needed because ServiceTest declares Q_OBJECT in this .cpp file.
QTEST_MAIN(ServiceTest)
#include "tst_service.moc"
