#include "FileWriting.h"
#include "InvalidList.h"
#include "ListArchives.h"
#include "OnThread.h"
#include "ProcessMemory.h"
#include "RegisterCopy.h"
#include "RegisterMirror.h"
#include "ServiceClient.h"
#include "ServiceServer.h"
#include "StandInRegister.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstring>
#include <memory>
#include <random>

#include <sys/resource.h>

namespace {

// The path the lists are downloaded from. Each list is the same path with typ_dokladu set to its
// index.
const QString kSourcePath = QStringLiteral("/neplatne-doklady/ViewFile.aspx");

// documentKey is dereferenced without a check, so every number passed here must make a valid key.
std::vector<DocumentKey> keysOf(const QStringList& numbers) {
    std::vector<DocumentKey> keys;
    for (const QString& number : numbers)
        keys.push_back(*documentKey(number));
    return keys;
}

// A failed open is ignored. Missing or short files show up in the checks that follow, and the
// bytes are returned either way.
QByteArray writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return bytes;
}

// Lines of the cards' list: `count` documents from 100000000 + `from` on,
// all of them `times` over.
QByteArray cardLines(int from, int count, int times = 1) {
    // Numbers run from 100000000 + from, each with the same day. For example, cardLines(0, 2, 2)
    // gives 100000000, 100000001, 100000000, 100000001, one per line.
    QByteArray lines;
    for (int t = 0; t < times; ++t) {
        for (int i = 0; i < count; ++i)
            lines += QByteArray::number(100000000 + from + i) + ";1.1.2020\r\n";
    }
    return lines;
}

// The three archives of one day of the register.
struct Day {
    // Two cards, one card with a series and one passport: 4 documents, the count firstLoad expects
    // on the status page.
    QByteArray cards = "111111111;01.02.2010\r\n222222222;3.4.2015\r\n";
    QByteArray cardsWithSeries = "123456;AB;01.02.2010\r\n";
    QByteArray passports = "41234567;05.06.2020\r\n";
};

} // namespace

class RegisterCopyTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test in this class. Answers set by one test stay for the next, and serve()
    // replaces the three list paths each time it is called.
    StandInRegister m_register;
    QNetworkAccessManager m_network;

    void serve(const Day& day) {
        // Index i is both the typ_dokladu value and ListKind(i), and the archive's file name comes
        // from listFileName for that kind.
        const QByteArray lists[] = {day.cards, day.cardsWithSeries, day.passports};
        for (int i = 0; i < kListKinds; ++i) {
            m_register.answerPath(
                kSourcePath + QStringLiteral("?typ_dokladu=%1").arg(i),
                {zipOf(listFileName(ListKind(i)), lists[i]), 200, 0, false, false, {}, "application/zip"});
        }
    }
    // Serves any body for one list, such as an HTML page, with the given content type.
    void serveRaw(int list, const QByteArray& body, const QByteArray& contentType = "application/zip") {
        m_register.answerPath(kSourcePath + QStringLiteral("?typ_dokladu=%1").arg(list),
                              {body, 200, 0, false, false, {}, contentType});
    }
    ServiceOptions options(const QString& directory) const {
        ServiceOptions options;
        options.port = 0;
        options.registerUrl = m_register.url();
        // A short timeout keeps the rows where the register is down or hangs up quick.
        options.registerTimeoutMs = 500;
        options.cacheTtlMs = 0; // every question is a new one for the register
        options.ratePerSecond = 10000;
        options.burst = 10000;
        options.mirrorDirectory = directory;
        options.mirrorSourceUrl = QUrl(m_register.baseUrl().toString() + kSourcePath);
        return options;
    }
    // A service whose copy has been downloaded (or refused) once.
    std::unique_ptr<ServiceServer> startMirrored(const QString& directory, bool expectCopy = true) {
        // The spy is created before start() so that a refresh finishing during start is not
        // missed. If start() already loaded a copy from the folder, nothing is waited for.
        auto service = std::make_unique<ServiceServer>(options(directory));
        QSignalSpy refreshed(service->mirroredLookup().mirror(), &RegisterMirror::refreshed);
        QString error;
        if (!service->start(&error))
            qWarning("%s", qPrintable(error));
        if (!service->mirroredLookup().mirror()->copy()) {
            // Failures here are only warned. The tests assert on copy() themselves, and expectCopy
            // false keeps a refusal the test expects from being logged as a problem.
            if (!refreshed.wait(10000))
                qWarning("no download");
            else if (expectCopy && !refreshed.first().first().toBool())
                qWarning("%s", qPrintable(refreshed.first().at(1).toString()));
        }
        return service;
    }
    // Argument 0 of the refreshed signal is the success flag and argument 1 the message; the
    // message is handed back for the test's own checks.
    static bool refresh(ServiceServer& service, QString* message = nullptr) {
        RegisterMirror* mirror = service.mirroredLookup().mirror();
        QSignalSpy refreshed(mirror, &RegisterMirror::refreshed);
        mirror->refresh();
        if (!refreshed.wait(10000))
            return false;
        if (message)
            *message = refreshed.first().at(1).toString();
        return refreshed.first().first().toBool();
    }
    // Only the body is returned and the HTTP status is ignored, so an answer is judged by its
    // bytes alone.
    QByteArray simple(const ServiceServer& service, const QString& number, const QString& type) {
        return fetch(m_network,
                     QUrl(QStringLiteral("http://127.0.0.1:%1/overeni-dokladu/simple/?number=%2&type=%3")
                              .arg(service.port())
                              .arg(number, type)))
            .body;
    }
    QString page(const ServiceServer& service, const QString& path) {
        return QString::fromUtf8(
            fetch(m_network, QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(service.port()).arg(path)))
                .body);
    }
    // The day without leading zeros, as the result and status pages are checked to write it.
    static QString today() { return QDate::currentDate().toString(QStringLiteral("d.M.yyyy")); }

private slots:
    void initTestCase() { QVERIFY(m_register.isListening()); }

    // accepted is what finish() must return, documents are the keys expected in entries(), and
    // refused is refusedLines().
    void listLines_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<int>("refused");

        const int cards = int(ListKind::IdentityCards);
        const int series = int(ListKind::IdentityCardsWithSeries);
        QTest::newRow("line feeds") << cards << QByteArray("123456789;01.02.2010\n987654321;1.2.2011\n")
                                    << true << QStringList{"123456789", "987654321"} << 0;
        QTest::newRow("CR LF, blanks, blank lines, byte-order mark")
            << cards
            << QByteArray("\xEF\xBB\xBF 123456789 ; 01.02.2010 \r\n\r\n  \r\n\t987654321;1.2.2011\r\n")
            << true << QStringList{"123456789", "987654321"} << 0;
        QTest::newRow("last line without its end")
            << cards << QByteArray("123456789;01.02.2010\r\n987654321;1.2.2011") << true
            << QStringList{"123456789", "987654321"} << 0;
        // The series is joined onto the number and its letters upper-cased, so "000123;xz" becomes
        // the key of "000123XZ".
        QTest::newRow("number and series joined as the desktop program sends them")
            << series << QByteArray("123456;AB;01.02.2010\r\n000123;xz;28.2.1999\r\n") << true
            << QStringList{"123456AB", "000123XZ"} << 0;
        // The heading fails as a document line and is counted as refused. Two-line lists with one
        // refused line stay accepted, as in this row and the next one.
        QTest::newRow("a heading in Windows-1250 is refused and borne")
            << cards << QByteArray("\xC8\xEDslo;Datum\r\n123456789;01.02.2010\r\n") << true
            << QStringList{"123456789"} << 1;
        QTest::newRow("an impossible date leaves the line out")
            << cards << QByteArray("123456789;31.02.2010\r\n987654321;1.2.2011\r\n") << true
            << QStringList{"987654321"} << 1;
        // Input with no document line at all fails with nothing counted as refused.
        QTest::newRow("empty") << cards << QByteArray() << false << QStringList{} << 0;
        QTest::newRow("only blank lines") << cards << QByteArray("\r\n \r\n") << false << QStringList{} << 0;
        QTest::newRow("HTML error page")
            << cards << QByteArray("\r\n<!DOCTYPE html><html><body>Chyba serveru</body></html>") << false
            << QStringList{} << 0;
        // The line shape must match the list kind, so a line with the wrong number of fields is
        // refused. With no good line left, the list fails.
        QTest::newRow("series missing where the list has them")
            << series << QByteArray("123456;01.02.2010\r\n") << false << QStringList{} << 1;
        QTest::newRow("a series where the list has none")
            << cards << QByteArray("123456;AB;01.02.2010\r\n") << false << QStringList{} << 1;
        // With three lines, two refused lines fail the list although a good line is among them.
        QTest::newRow("more than one bad line in a short list")
            << cards << QByteArray("x;y\r\n123456789;01.02.2010\r\n1234 56789;01.02.2010\r\n") << false
            << QStringList{} << 2;
        QTest::newRow("number longer than twelve")
            << cards << QByteArray("1234567890123;01.02.2010\r\n123456789;01.02.2010\r\n") << true
            << QStringList{"123456789"} << 1;
        QTest::newRow("letters with diacritics in UTF-8")
            << series << QByteArray("123456;\xC4\x8C\xC5\x98;01.02.2010\r\n123456;AB;01.02.2010\r\n") << true
            << QStringList{"123456AB"} << 1;
        QTest::newRow("quoted fields")
            << cards << QByteArray("\"123456789\";\"01.02.2010\"\r\n") << false << QStringList{} << 1;
        QTest::newRow("UTF-16") << cards
                                << QByteArray("\xFF\xFE"
                                              "1\0"
                                              "2\0;\0",
                                              8)
                                << false << QStringList{} << 0;
        // A document listed again is kept once and not counted as refused.
        QTest::newRow("a document listed again")
            << cards << QByteArray("123456789;01.02.2010\r\n987654321;1.2.2011\r\n123456789;1.1.2000\r\n")
            << true << QStringList{"123456789", "987654321"} << 0;
        // 10000 digits with no line end fail the list, yet count as no refused line.
        QTest::newRow("one endless line") << cards << QByteArray(10000, '1') << false << QStringList{} << 0;
    }
    void listLines() {
        QFETCH(int, kind);
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QFETCH(QStringList, documents);
        QFETCH(int, refused);
        // Fed in pieces that cut lines, fields and the byte-order mark.
        for (const qsizetype piece :
             {qsizetype(1), qsizetype(2), qsizetype(7), qMax<qsizetype>(1, text.size())}) {
            ListParser parser{ListKind(kind)};
            for (qsizetype at = 0; at < text.size(); at += piece)
                parser.feed(text.constData() + at, qMin(piece, text.size() - at));
            QCOMPARE(parser.finish(), accepted);
            QCOMPARE(parser.refusedLines(), refused);
            if (!accepted) {
                // A refused list must always say why.
                QVERIFY(!parser.error().isEmpty());
                continue;
            }
            // Sorted by key, each document once.
            std::vector<DocumentKey> keys;
            for (const ListEntry& entry : parser.entries())
                keys.push_back(entry.key);
            std::vector<DocumentKey> expected = keysOf(documents);
            std::sort(expected.begin(), expected.end());
            QCOMPARE(keys, expected);
            // One sample is kept for each refused line, at least for these few.
            QCOMPARE(qsizetype(parser.refusedSamples().size()), qsizetype(refused));
        }
    }

    // Leading zeros count, so "1", "01" and "001" are distinct keys. Up to twelve characters are
    // allowed.
    void documentKeys() {
        // Each string its own key, letters in either case alike.
        const QStringList distinct{"1",        "01",           "001",          "10",
                                   "A",        "0A",           "A0",           "123456789",
                                   "123456AB", "ZZZZZZZZZZZZ", "999999999999", "000000000000"};
        std::vector<DocumentKey> keys = keysOf(distinct);
        std::sort(keys.begin(), keys.end());
        // After sorting, no two neighbours are equal, so all twelve keys differ.
        QVERIFY(std::adjacent_find(keys.begin(), keys.end()) == keys.end());
        QCOMPARE(documentKey(u"123456ab"), documentKey(u"123456AB"));
        // Refused: the empty string, thirteen characters, a space, a hyphen and a letter outside
        // ASCII.
        for (const QString& refused : {QString(), QStringLiteral("1234567890123"), QStringLiteral("12 34"),
                                       QStringLiteral("12-34"), QStringLiteral("ČR1")})
            QVERIFY2(!documentKey(refused), qPrintable(refused));
    }

    // The reader is asked for the identity-card list. The archive must hold just that list's file,
    // and matching the name ignores case and folders.
    void archives_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        const QByteArray good = zipOf(QStringLiteral("op_vse.csv"), "123456789;01.02.2010\r\n");
        // 20000 line feeds compress into a long stretch of data, so the byte flipped at a third of
        // the archive falls inside compressed data rather than a header.
        QByteArray flipped =
            zipOf(QStringLiteral("op_vse.csv"), QByteArray(20000, '\n') + "123456789;01.02.2010\r\n");
        flipped[flipped.size() / 3] = char(flipped[flipped.size() / 3] ^ 0x55);
        QTest::newRow("good") << good << true;
        QTest::newRow("name in capitals, in a folder")
            << zipOf(QStringLiteral("data/OP_VSE.CSV"), "123456789;01.02.2010\r\n") << true;
        QTest::newRow("another list")
            << zipOf(QStringLiteral("cd_vse.csv"), "12345678;01.02.2010\r\n") << false;
        QTest::newRow("two files") << zipOf({{QStringLiteral("op_vse.csv"), "123456789;01.02.2010\r\n"},
                                             {QStringLiteral("readme.txt"), "x"}})
                                   << false;
        // An empty archive and an archive whose list is empty are both refused.
        QTest::newRow("empty archive") << zipOf(QList<QPair<QString, QByteArray>>{}) << false;
        QTest::newRow("empty list in the archive")
            << zipOf(QStringLiteral("op_vse.csv"), QByteArray()) << false;
        // Cut in half or short by 10 bytes, the archive loses its end and must be refused.
        QTest::newRow("cut in half") << good.left(good.size() / 2) << false;
        QTest::newRow("last bytes missing") << good.chopped(10) << false;
        QTest::newRow("damaged inside") << flipped << false;
        QTest::newRow("HTML page") << QByteArray("<html><body>Služba je dočasně nedostupná</body></html>")
                                   << false;
        QTest::newRow("empty download") << QByteArray() << false;
        QTest::newRow("something else") << QByteArray("Lorem ipsum dolor sit amet") << false;
    }
    // readListArchive takes a path, so each row's bytes go through a temporary file first.
    void archives() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("a.zip"));
        writeFile(path, bytes);
        const ListArchive archive = readListArchive(path, ListKind::IdentityCards);
        QVERIFY2(archive.error.isEmpty() == accepted, qPrintable(archive.error));
        if (accepted) {
            QCOMPARE(archive.entries.size(), size_t(1));
            QCOMPARE(archive.entries.front().key, *documentKey(u"123456789"));
        }
    }

    // The lists are given unsorted and with 222222222 twice. The copy must hold 4 distinct
    // documents and keep the earlier day for the repeated one.
    void copyFile() {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("copy.idx"));
        RegisterCopy::Lists lists;
        lists[0] = {{*documentKey(u"222222222"), 10},
                    {*documentKey(u"111111111"), 5},
                    {*documentKey(u"222222222"), 3}};
        lists[1] = {{*documentKey(u"123456AB"), 100}};
        lists[2] = {{*documentKey(u"41234567"), 20000}};
        // The fetch time must come back exactly as written.
        const QDateTime fetched = QDateTime(QDate(2026, 12, 11), QTime(6, 30), Qt::UTC);
        QString error;
        QVERIFY2(RegisterCopy::write(path, fetched, lists, &error), qPrintable(error));
        const auto copy = RegisterCopy::open(path, &error);
        QVERIFY2(copy, qPrintable(error));
        QCOMPARE(copy->fetchedAt(), fetched);
        QCOMPARE(copy->documents(), 4);
        // fileSize() must match the real size on disk, which the status page reports.
        QCOMPARE(copy->fileSize(), QFileInfo(path).size());

        struct Case {
            const char* number;
            const char* type;
            RegisterCopy::Verdict verdict;
            QDate since;
        };
        using V = RegisterCopy::Verdict;
        // The since values are day counts from the epoch: 3, 5 and 100 become the epoch plus that
        // many days. Type "0" searches lists 0 and 1, so "123456ab" is found through its series
        // entry. Type "4" searches list 2, type "5" has no list here, and thirteen characters give
        // no key.
        const Case cases[] = {
            {"222222222", "0", V::Listed, QDate(1970, 1, 4)}, // listed twice: the earlier day
            {"111111111", "0", V::Listed, QDate(1970, 1, 6)},
            {"123456ab", "0", V::Listed, QDate(1970, 4, 11)},
            {"123456", "0", V::NotListed, {}},
            {"41234567", "0", V::NotListed, {}},
            {"41234567", "4", V::Listed, sinceDate(20000)},
            {"111111111", "4", V::NotListed, {}},
            {"41234567", "5", V::Unknown, {}},
            {"1234567890123", "0", V::Unknown, {}},
        };
        for (const Case& c : cases) {
            const auto look = copy->look({QString::fromLatin1(c.number), QString::fromLatin1(c.type)});
            QVERIFY2(look.verdict == c.verdict, c.number);
            QCOMPARE(look.since, c.since);
        }

        // A damaged file answers nothing.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QByteArray swapped = bytes;
        // Swapping the two 8-byte ranges right after the 80-byte header puts the first list's keys
        // out of order.
        const qsizetype keys = 80; // the first list's keys follow the header
        std::swap_ranges(swapped.begin() + keys, swapped.begin() + keys + 8, swapped.begin() + keys + 8);
        // Cut to 40 bytes, short by its last 8, with its first four bytes overwritten, or
        // reordered: each must fail to open and say why.
        for (const QByteArray& damaged :
             {bytes.left(40), bytes.chopped(8), QByteArray(bytes).replace(0, 4, "XXXX"), swapped}) {
            const QString other = directory.filePath(QStringLiteral("damaged.idx"));
            writeFile(other, damaged);
            QVERIFY(!RegisterCopy::open(other, &error));
            QVERIFY(!error.isEmpty());
        }
    }

    // Every document of a long list is found and no other, at the ends and
    // across the stretches a search is split into.
    void copyFindsInLongLists() {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("copy.idx"));
        RegisterCopy::Lists lists;
        const int listed = 1000;
        // Every third number from 10000000, with the index as its since-day.
        for (int i = 0; i < listed; ++i)
            lists[2].push_back({*documentKey(QString::number(10000000 + 3 * i)), std::uint16_t(i)});
        QString error;
        QVERIFY(RegisterCopy::write(path, QDateTime::currentDateTimeUtc(), lists, &error));
        const auto copy = RegisterCopy::open(path, &error);
        QVERIFY2(copy, qPrintable(error));
        // Probes from 5 below the first entry to 4 above the last one. Only exact entries may be
        // found, and each must bring back its own day.
        for (int i = -5; i < 3 * listed + 5; ++i) {
            const auto look = copy->look({QString::number(10000000 + i), QStringLiteral("4")});
            const bool expected = i >= 0 && i % 3 == 0 && i < 3 * listed;
            QVERIFY2((look.verdict == RegisterCopy::Verdict::Listed) == expected,
                     qPrintable(QString::number(i)));
            if (expected)
                QCOMPARE(look.since, sinceDate(std::uint16_t(i / 3)));
        }
    }

    // A new service downloads the three lists, answers from them without
    // asking the register, and says so on the result page and the status page.
    void firstLoad() {
        // One download per list, three in all, before the service answers.
        QTemporaryDir directory;
        serve(Day());
        const int before = m_register.requestsForPath(kSourcePath);
        const auto service = startMirrored(directory.path());
        QVERIFY(service->mirroredLookup().mirror()->copy());
        QCOMPARE(m_register.requestsForPath(kSourcePath), before + 3);

        // From here on, every answer about a document in the open lists must come from the copy,
        // with no request to the register.
        const int asked = m_register.requests();
        QCOMPARE(simple(*service, QStringLiteral("111111111"), QStringLiteral("0")), QByteArray("1"));
        QCOMPARE(simple(*service, QStringLiteral("123456AB"), QStringLiteral("0")), QByteArray("1"));
        QCOMPARE(simple(*service, QStringLiteral("123456ab"), QStringLiteral("0")), QByteArray("1"));
        QCOMPARE(simple(*service, QStringLiteral("41234567"), QStringLiteral("4")), QByteArray("1"));
        QCOMPARE(simple(*service, QStringLiteral("333333333"), QStringLiteral("0")), QByteArray("2"));
        // Cards with a series hold "123456AB", so "123456" alone is not listed.
        QCOMPARE(simple(*service, QStringLiteral("123456"), QStringLiteral("0")), QByteArray("2"));
        // A passport number asked about as a card is not listed: the type chooses which lists are
        // searched.
        QCOMPARE(simple(*service, QStringLiteral("41234567"), QStringLiteral("0")), QByteArray("2"));
        QCOMPARE(m_register.requests(), asked);

        // The open data has no green passports: the register is asked.
        m_register.answerListed(QStringLiteral("E7654321"));
        QCOMPARE(simple(*service, QStringLiteral("E7654321"), QStringLiteral("5")), QByteArray("1"));
        QCOMPARE(m_register.requests(), asked + 1);

        const QString result =
            page(*service, QStringLiteral("/overeni-dokladu/vysledek-overeni/?number=222222222&type=0"));
        QVERIFY(result.contains(QStringLiteral("JE v evidenci")));
        QVERIFY2(result.contains(QStringLiteral("podle kopie registru ze dne ") + today()),
                 qPrintable(result));
        // The day from 222222222's list line must appear on the result page.
        QVERIFY(result.contains(QStringLiteral("3.4.2015")));
        const QString status = page(*service, QStringLiteral("/stav"));
        QVERIFY2(status.contains(QStringLiteral("ze dne ") + today()), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("4 dokladů")), qPrintable(status));
        QVERIFY2(status.contains(
                     QStringLiteral("%1 B").arg(service->mirroredLookup().mirror()->copy()->fileSize())),
                 qPrintable(status));

        // Nothing of the download is left beside the copy.
        QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList{RegisterMirror::kIndexName});

        // Another service on the same folder answers from the copy at once.
        const auto second = std::make_unique<ServiceServer>(options(directory.path()));
        QString error;
        QVERIFY(second->start(&error));
        QCOMPARE(simple(*second, QStringLiteral("111111111"), QStringLiteral("0")), QByteArray("1"));
        QTest::qWait(100);
        QCOMPARE(m_register.requestsForPath(kSourcePath), before + 3);
    }

    void refreshAddsAndRemoves() {
        QTemporaryDir directory;
        serve(Day());
        const auto service = startMirrored(directory.path());
        Day next;
        // 222222222 is dropped, 444444444 and 49999999 are added, and 111111111 stays.
        next.cards = "111111111;01.02.2010\r\n444444444;10.12.2026\r\n";
        next.passports = "41234567;05.06.2020\r\n49999999;10.12.2026\r\n";
        serve(next);
        // Left by another service on the folder that was killed since: gone
        // before the download, so the folder holds the copy and nothing else.
        writeFile(QDir(directory.path()).filePath(QStringLiteral("stahovani-op_vse-Old111.zip")), "PK");
        QString message;
        QVERIFY2(refresh(*service, &message), qPrintable(message));
        QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList{RegisterMirror::kIndexName});
        const int asked = m_register.requests();
        QCOMPARE(simple(*service, QStringLiteral("222222222"), QStringLiteral("0")), QByteArray("2"));
        QCOMPARE(simple(*service, QStringLiteral("444444444"), QStringLiteral("0")), QByteArray("1"));
        QCOMPARE(simple(*service, QStringLiteral("49999999"), QStringLiteral("4")), QByteArray("1"));
        QCOMPARE(simple(*service, QStringLiteral("111111111"), QStringLiteral("0")), QByteArray("1"));
        // All four answers come from the new copy with no request to the register.
        QCOMPARE(m_register.requests(), asked);
    }

    // Whatever comes instead of a good list, the copy the service had stays,
    // whole and answering, and the status page says why.
    void refusedDownloadKeepsTheCopy_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        // A regular expression the logged warning must end with. Rows with an empty reason expect
        // no particular warning.
        QTest::addColumn<QString>("reason"); // what the log says, when the row asks
        // Long enough that the middle of the archive is compressed data.
        QByteArray lines = "123456;AB;01.02.2010\r\n";
        for (int i = 0; i < 3000; ++i)
            lines += QByteArray::number(100000 + i * 7) + ";XY;1.1.2020\r\n";
        const QByteArray good = zipOf(QStringLiteral("ops_vse.csv"), lines);
        QByteArray damaged = good;
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
        QTest::newRow("HTML page instead of a zip")
            << 1 << QByteArray("<!DOCTYPE html><html><body>Omlouváme se, služba je nedostupná.</body></html>")
            << 200 << QByteArray("text/html") << QString();
        QTest::newRow("corrupt archive") << 1 << damaged << 200 << QByteArray("application/zip") << QString();
        QTest::newRow("truncated archive")
            << 1 << good.left(good.size() - 30) << 200 << QByteArray("application/zip") << QString();
        QTest::newRow("empty archive") << 0 << zipOf(QList<QPair<QString, QByteArray>>{}) << 200
                                       << QByteArray("application/zip") << QString();
        // A status of 500 is refused even when the body is a valid archive.
        QTest::newRow("server error") << 0 << zipOf(QStringLiteral("op_vse.csv"), "333333333;1.1.2020\r\n")
                                      << 500 << QByteArray("application/zip") << QString();
        // One card against a copy of 1004 is fewer than half.
        QTest::newRow("list cut to less than half")
            << 0 << zipOf(QStringLiteral("op_vse.csv"), "111111111;01.02.2010\r\n") << 200
            << QByteArray("application/zip") << QString();

        // The current copy has 1004 cards; each list below would have made
        // some of them answer "not listed".
        const auto cards = [](const QByteArray& lines) { return zipOf(QStringLiteral("op_vse.csv"), lines); };
        const QByteArray zip = "application/zip";
        // One document in 1000 lines.
        QTest::newRow("one document a thousand times")
            << 0 << cards(cardLines(0, 1, 1000)) << 200 << zip
            << "op_vse.csv má 1 různých dokladů \\(v 1000 řádcích\\), dosavadní kopie 1004: méně než "
               "polovina";
        // 490 distinct documents in 520 lines is fewer than half of 1004, which is 502.
        QTest::newRow("fewer than half the documents in more than half the lines")
            << 0 << cards(cardLines(0, 490) + cardLines(0, 30)) << 200 << zip
            << "op_vse.csv má 490 různých dokladů \\(v 520 řádcích\\), dosavadní kopie 1004";
        // 510 documents, each twice: 510 of the 1020 lines repeat. The list is refused for the
        // repeats although 510 is more than half.
        QTest::newRow("every document twice")
            << 0 << cards(cardLines(0, 510, 2)) << 200 << zip
            << "op_vse.csv: 510 z 1020 řádků opakuje doklad, který už v seznamu je";
        // As many documents as the copy holds, but none of its own: 0 of 1004 kept.
        QTest::newRow("as many documents, none of them the copy's")
            << 0 << cards(cardLines(5000, 1004)) << 200 << zip
            << "op_vse.csv ponechává jen 0 z 1004 dokladů dosavadní kopie: méně než polovina";
    }
    void refusedDownloadKeepsTheCopy() {
        QFETCH(int, list);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, reason);
        QTemporaryDir directory;
        Day day;
        // 2 cards, 2 more, and 1000 from cardLines: the copy holds 1004 cards.
        day.cards += "555555555;1.1.2020\r\n666666666;1.1.2020\r\n" + cardLines(0, 1000);
        serve(day);
        const auto service = startMirrored(directory.path());
        const auto before = service->mirroredLookup().mirror()->copy();
        QVERIFY(before);
        const QString index = QDir(directory.path()).filePath(RegisterMirror::kIndexName);
        QFile file(index);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The index bytes before the refresh, compared after it to show the file was not touched.
        const QByteArray bytes = file.readAll();
        file.close();

        // Only the row's list gets the bad answer; the other two stay good.
        m_register.answerPath(kSourcePath + QStringLiteral("?typ_dokladu=%1").arg(list),
                              {body, status, 0, false, false, {}, contentType});
        if (!reason.isEmpty()) {
            // QTest fails the test if an ignored message is never logged, so the refusal must be
            // logged with this exact reason.
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^Kopie registru nebyla obnovena, odpovídá "
                                                                "dosavadní ze dne [0-9.]+: ") +
                                                 reason));
        }
        QString message;
        QVERIFY(!refresh(*service, &message));
        QVERIFY(!message.isEmpty());
        // The same shared copy object is still in place, not a reloaded one.
        QCOMPARE(service->mirroredLookup().mirror()->copy(), before);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        file.close();
        QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList{RegisterMirror::kIndexName});

        const int asked = m_register.requests();
        QCOMPARE(simple(*service, QStringLiteral("123456AB"), QStringLiteral("0")), QByteArray("1"));
        // 100000999 is the last of cardLines(0, 1000), so the end of the old copy still answers.
        QCOMPARE(simple(*service, QStringLiteral("100000999"), QStringLiteral("0")), QByteArray("1"));
        QCOMPARE(simple(*service, QStringLiteral("333333333"), QStringLiteral("0")), QByteArray("2"));
        QCOMPARE(m_register.requests(), asked);
        const QString state = page(*service, QStringLiteral("/stav/"));
        // The status page shows the refusal's message after its label.
        QVERIFY2(state.contains(QStringLiteral("odmítnuto: ") + message), qPrintable(state));
    }

    // A new service whose first download is refused keeps asking the register.
    void noCopyYet_data() {
        QTest::addColumn<bool>("repeated");
        QTest::newRow("HTML page instead of a list") << false;
        // With no copy to compare with, the lists must still look like the register's.
        QTest::newRow("every list one line over and over") << true;
    }
    void noCopyYet() {
        QFETCH(bool, repeated);
        QTemporaryDir directory;
        serve(Day());
        if (repeated) {
            const QByteArray lines[] = {"111111111;1.1.2020\r\n", "123456;AB;1.1.2020\r\n",
                                        "41234567;1.1.2020\r\n"};
            for (int i = 0; i < kListKinds; ++i)
                serveRaw(i, zipOf(listFileName(ListKind(i)), lines[i].repeated(1000)));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^Kopie registru nebyla obnovena, kopie zatím "
                                                   "není, odpovídá jen registr: op_vse.csv: 999 z "
                                                   "1000 řádků opakuje doklad")));
        } else {
            serveRaw(0, "<html><body>Chyba</body></html>", "text/html");
        }
        // expectCopy is false, since the refusal is what this test wants.
        const auto service = startMirrored(directory.path(), false);
        QVERIFY(!service->mirroredLookup().mirror()->copy());
        m_register.answerListed(QStringLiteral("777777777"));
        const int asked = m_register.requests();
        QCOMPARE(simple(*service, QStringLiteral("777777777"), QStringLiteral("0")), QByteArray("1"));
        // With no copy, the service must ask the register.
        QCOMPARE(m_register.requests(), asked + 1);
        QVERIFY(page(*service, QStringLiteral("/stav")).contains(QStringLiteral("kopie registru: žádná")));
        // A refused first download leaves the folder empty, with no partial index and no archive.
        QVERIFY(QDir(directory.path()).entryList(QDir::Files).isEmpty());
    }

    // Documents come out sorted and each once, with its earliest day, however
    // often the parser has sorted what it gathered on the way (here after
    // every million lines, and at the end).
    void documentsAcrossSorts() {
        ListParser parser(ListKind::Passports);
        constexpr int kFirst = 10000000;
        constexpr int kRange = 1500000;
        // 0xffff marks a number never drawn. Every day is at most a few tens of thousands of days
        // after the epoch, so it fits in 16 bits below that mark.
        std::vector<std::uint16_t> earliest(kRange, 0xffff);
        const auto epoch = QDate(1970, 1, 1).toJulianDay();
        // A fixed seed of 23 makes the same 2,500,000 lines over 1,500,000 numbers on every run,
        // with many numbers repeated.
        std::mt19937 random(23);
        const int lines = 2500000;
        QByteArray piece;
        for (int i = 0; i < lines; ++i) {
            const int number = int(random() % kRange);
            const int day = 1 + int(random() % 28);
            piece += QByteArray::number(kFirst + number) + ';' + QByteArray::number(day) + ".1.2020\n";
            earliest[size_t(number)] =
                std::min(earliest[size_t(number)], std::uint16_t(QDate(2020, 1, day).toJulianDay() - epoch));
            // The text is fed in pieces of about 60 KB, so lines split at arbitrary points between
            // feeds.
            if (piece.size() > 60000) {
                parser.feed(piece.constData(), piece.size());
                piece.clear();
            }
        }
        parser.feed(piece.constData(), piece.size());
        QVERIFY2(parser.finish(), qPrintable(parser.error()));
        // documentLines counts every line read, repeats included, not the distinct documents.
        QCOMPARE(parser.documentLines(), qint64(lines));
        // Numbers of one length sort as their keys do.
        std::vector<ListEntry> expected;
        for (int number = 0; number < kRange; ++number) {
            if (earliest[size_t(number)] != 0xffff)
                expected.push_back(
                    {*documentKey(QString::number(kFirst + number)), earliest[size_t(number)]});
        }
        QCOMPARE(parser.entries().size(), expected.size());
        const auto same = [](const ListEntry& a, const ListEntry& b) {
            return a.key == b.key && a.since == b.since;
        };
        // mismatch returns the first entry that differs. Its distance from the start equals the
        // size only when all entries match in key and day.
        const auto [differs, _] =
            std::mismatch(parser.entries().begin(), parser.entries().end(), expected.begin(), same);
        QCOMPARE(differs - parser.entries().begin(), qsizetype(expected.size()));
    }

    // Answers made to wear the service down: the copy stays and answers as
    // before, and the attempt takes memory that does not grow with what was
    // sent. The stand-in answers from a thread of its own, as fast as a
    // server elsewhere would, also while the service's thread is busy.
    void hostileAnswersBoundMemory_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("endless"); // bytes of an answer with no end in sight
        QTest::addColumn<int>("busyMs");     // the service's thread busy as the answer comes
        QTest::addColumn<qint64>("maxDocuments");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("maxGrowthMiB"); // 0: not measured
        constexpr qint64 MiB = qint64(1024) * 1024;
        // 256 MiB of 64 documents over and over, whole lines only: some 0.3 MB zipped.
        const QByteArray block = cardLines(0, 64);
        const qint64 blocks = 256 * MiB / block.size();
        QTest::newRow("zip bomb of valid lines")
            << zipOfRepeated(QStringLiteral("op_vse.csv"), block, blocks * block.size()) << qint64(0) << 0
            << kMaxDocumentsPerList
            << QStringLiteral("op_vse.csv má 64 různých dokladů \\(v %1 řádcích\\)").arg(blocks * 64) << 40;
        // An answer that starts like a zip local header, then repeats for 512 MiB with no length.
        // The service's thread is kept busy for a second while it streams in, and peak growth must
        // stay below 24 MiB.
        QTest::newRow("endless answer")
            << QByteArray("PK\x03\x04 and on") << 512 * MiB << 1000 << kMaxDocumentsPerList
            << "zdroj seznamu op_vse.csv: odpověď je příliš dlouhá" << 24;
        // A limit of 2000 documents against 3000 lines. Only the reason is checked, not memory.
        QTest::newRow("more documents than a list may have")
            << zipOf(QStringLiteral("op_vse.csv"), cardLines(0, 3000)) << qint64(0) << 0 << qint64(2000)
            << "op_vse.csv: seznam má víc než 2000 řádků s doklady" << 0;
    }
    void hostileAnswersBoundMemory() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, endless);
        QFETCH(int, busyMs);
        QFETCH(qint64, maxDocuments);
        QFETCH(QString, reason);
        QFETCH(int, maxGrowthMiB);
        QThread thread;
        StandInRegister* stand = onThread(thread, [] { return new StandInRegister; });
        const auto standInDone = qScopeGuard([&] {
            QMetaObject::invokeMethod(
                stand, [stand] { delete stand; }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        });
        const auto serveThere = [stand](int list, const QByteArray& answer, qint64 endlessBytes) {
            QMetaObject::invokeMethod(
                stand,
                [=] {
                    StandInRegister::Behaviour behaviour{answer, 200, 0, false, false, {}, "application/zip"};
                    behaviour.endlessBytes = endlessBytes;
                    stand->answerPath(kSourcePath + QStringLiteral("?typ_dokladu=%1").arg(list), behaviour);
                },
                Qt::BlockingQueuedConnection);
        };
        Day day;
        // The first copy holds 1004 cards, the baseline the hostile answer is judged against.
        day.cards += cardLines(0, 1000);
        const QByteArray lists[] = {day.cards, day.cardsWithSeries, day.passports};
        for (int i = 0; i < kListKinds; ++i)
            serveThere(i, zipOf(listFileName(ListKind(i)), lists[i]), 0);

        QTemporaryDir directory;
        RegisterMirror::Settings settings;
        settings.directory = directory.path();
        settings.sourceUrl = QUrl(stand->baseUrl().toString() + kSourcePath);
        // 64 MiB is the most of an archive the mirror takes here.
        settings.maxArchiveBytes = qint64(64) << 20;
        settings.maxDocumentsPerList = maxDocuments;
        RegisterMirror mirror(settings);
        QSignalSpy refreshed(&mirror, &RegisterMirror::refreshed);
        mirror.start();
        QVERIFY(refreshed.wait(10000));
        // takeFirst removes the first refresh from the spy, so first() below is the hostile one.
        QVERIFY(refreshed.takeFirst().at(0).toBool());
        const auto before = mirror.copy();

        serveThere(0, body, endless);
        // The peak is reset just before the resident size is read, so the peak minus that size is
        // the rise during this refresh alone.
        QVERIFY(ProcessMemory::resetPeak());
        const qint64 resident = ProcessMemory::resident();
        QElapsedTimer clock;
        clock.start();
        mirror.refresh();
        QThread::msleep(ulong(busyMs));
        QVERIFY(refreshed.wait(60000));
        const qint64 growth = ProcessMemory::peak() - resident;
        qInfo("%s in %lld ms, peak memory %lld MiB over what was resident", QTest::currentDataTag(),
              clock.elapsed(), growth >> 20);
        QVERIFY(!refreshed.first().at(0).toBool());
        const QString message = refreshed.first().at(1).toString();
        QVERIFY2(QRegularExpression(reason).match(message).hasMatch(), qPrintable(message));
        // AddressSanitizer holds freed memory in quarantine and pads every
        // allocation, so under it the resident size says nothing of the code's own peak.
#if !defined(__SANITIZE_ADDRESS__)
        if (maxGrowthMiB > 0)
            QVERIFY2(growth < qint64(maxGrowthMiB) << 20, qPrintable(QString::number(growth >> 20)));
#else
        Q_UNUSED(maxGrowthMiB);
#endif

        // The copy object is unchanged, and it still finds the last card and misses one it never
        // held.
        QCOMPARE(mirror.copy(), before);
        QVERIFY(mirror.copy()->look({QStringLiteral("100000999"), QStringLiteral("0")}).verdict ==
                RegisterCopy::Verdict::Listed);
        QVERIFY(mirror.copy()->look({QStringLiteral("333333333"), QStringLiteral("0")}).verdict ==
                RegisterCopy::Verdict::NotListed);
        QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList{RegisterMirror::kIndexName});
    }

    // A service killed in the middle of a download leaves its file; the next
    // start removes it and what a killed build left, keeps the file a live
    // process is writing and what is not the copy's, and answers from the
    // copy as before.
    void killedDownloadLeavesNothing() {
        // The service program's path comes from the environment and must be an executable file.
        const QString program = qEnvironmentVariable("LORVENA_SERVICE_PROGRAM");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QTemporaryDir directory;
        const QDir folder(directory.path());
        const QString index = folder.filePath(RegisterMirror::kIndexName);
        // A copy due for renewal, but still young enough to answer alone.
        RegisterCopy::Lists lists;
        lists[0] = {{*documentKey(u"111111111"), 100}};
        lists[2] = {{*documentKey(u"41234567"), 100}};
        QString error;
        // A copy 25 hours old: due for a new download, yet within the age that copyByAge shows
        // answering without the register.
        QVERIFY(RegisterCopy::write(index, QDateTime::currentDateTimeUtc().addSecs(qint64(-25) * 3600), lists,
                                    &error));
        const QByteArray indexBytes = [&] {
            QFile file(index);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // The first list comes a byte every 50 ms: a download that is under way for seconds.
        serve(Day());
        // The first list is dripped a byte every 50 ms, so the download lasts long enough for the
        // kill to land in its middle.
        m_register.answerPath(
            kSourcePath + QStringLiteral("?typ_dokladu=0"),
            {zipOf(QStringLiteral("op_vse.csv"), Day().cards), 200, 0, true, false, {}, "application/zip"});

        QProcess child;
        child.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--mirror"),
                              directory.path(), QStringLiteral("--mirror-source"),
                              m_register.baseUrl().toString() + kSourcePath, QStringLiteral("--register"),
                              m_register.url().toString()});
        QVERIFY(child.waitForStarted());
        const QStringList downloads{QStringLiteral("stahovani-*")};
        // Waits until a download file, named with the "stahovani-" prefix, exists in the folder.
        QTRY_VERIFY_WITH_TIMEOUT(!folder.entryList(downloads, QDir::Files).isEmpty(), 20000);
        child.kill();
        QVERIFY(child.waitForFinished());
        // The killed child leaves exactly one download file behind.
        QCOMPARE(folder.entryList(downloads, QDir::Files).size(), 1);

        // What a build killed on a file system without unnamed temporary
        // files leaves; a download of another service on the same folder,
        // alive and so holding its file locked; a file of the operator's.
        const QString killedBuild = QStringLiteral("kopie-registru.idx.Ab12Cd");
        const QString otherDownload = QStringLiteral("stahovani-cd_vse-Zz99Yy.zip");
        const QString operators = QStringLiteral("poznamky.txt");
        for (const QString& name : {killedBuild, operators})
            writeFile(folder.filePath(name), "x");
        QFile held(folder.filePath(otherDownload));
        QVERIFY(held.open(QIODevice::WriteOnly));
        // The held file is locked the way a live download is, so the next start must leave it
        // alone.
        QVERIFY(lockInProgress(held.handle()));

        const int askedBefore = m_register.requestsFor(QStringLiteral("111111111")) +
                                m_register.requestsFor(QStringLiteral("333333333"));
        const auto service = std::make_unique<ServiceServer>(options(directory.path()));
        QVERIFY(service->start(&error));
        // Expected after start: the index, the operator's file and the locked download. The killed
        // download and the killed build's file are gone.
        QStringList expected{QString::fromLatin1(RegisterMirror::kIndexName), operators, otherDownload};
        expected.sort();
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(simple(*service, QStringLiteral("111111111"), QStringLiteral("0")), QByteArray("1"));
        QCOMPARE(simple(*service, QStringLiteral("333333333"), QStringLiteral("0")), QByteArray("2"));
        QCOMPARE(simple(*service, QStringLiteral("41234567"), QStringLiteral("4")), QByteArray("1"));
        // The copy answered both numbers without a request to the register.
        QCOMPARE(m_register.requestsFor(QStringLiteral("111111111")) +
                     m_register.requestsFor(QStringLiteral("333333333")),
                 askedBefore);
        QFile file(index);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The index still holds the bytes written above.
        QCOMPARE(file.readAll(), indexBytes);
    }

    // A write the system refuses is logged with the system's own reason.
    void systemReasonInLog_data() {
        QTest::addColumn<bool>("inIndex"); // the download is written, the index is not
        QTest::newRow("download") << false;
        QTest::newRow("index") << true;
    }
    void systemReasonInLog() {
        QFETCH(bool, inIndex);
        Day day;
        // The cards list is replaced by 40000 lines, so the copy holds 40002 documents. Its index
        // is 80 + 40002 × 10 = 400100 bytes, while the zip is much smaller.
        day.cards = cardLines(0, 40000);
        serve(day);
        const QByteArray zip = zipOf(QStringLiteral("op_vse.csv"), day.cards);
        const qint64 indexSize = 80 + 40002 * 10;
        QVERIFY(zip.size() * 2 < indexSize);
        // Files of this process may grow to the limit and no further.
        const rlim_t limit = rlim_t(inIndex ? (zip.size() + indexSize) / 2 : zip.size() / 2);
        rlimit before{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        // SIGXFSZ would end the process when a file passes the limit. Ignored, the write fails
        // with EFBIG instead.
        const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit smaller = before;
        smaller.rlim_cur = limit;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &smaller) == 0);
        // The limit and the signal are restored however the test ends, since they apply to the
        // whole test process.
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, signalBefore);
        });

        // The system's own text for EFBIG, in the local encoding, with which the logged message
        // must end.
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^Kopie registru nebyla obnovena, kopie zatím není, "
                                              "odpovídá jen registr: .*") +
                               QRegularExpression::escape(reason) + u'$'));
        QTemporaryDir directory;
        RegisterMirror::Settings settings;
        settings.directory = directory.path();
        settings.sourceUrl = QUrl(m_register.baseUrl().toString() + kSourcePath);
        RegisterMirror mirror(settings);
        QSignalSpy refreshed(&mirror, &RegisterMirror::refreshed);
        mirror.start();
        QVERIFY(refreshed.wait(10000));
        const QString message = refreshed.first().at(1).toString();
        QVERIFY2(!refreshed.first().at(0).toBool(), qPrintable(message));
        QVERIFY2(message.endsWith(reason), qPrintable(message));
        // Only a failed index write names the index in the message.
        QCOMPARE(message.contains(QStringLiteral("kopii nelze zapsat do")), inIndex);
        QVERIFY(QDir(directory.path()).entryList(QDir::Files).isEmpty());
    }

    // Downloads come again by themselves: every day after a good one, sooner
    // after a refused one (both shortened here).
    void refreshesOnItsOwn() {
        QTemporaryDir directory;
        serve(Day());
        RegisterMirror::Settings settings;
        settings.directory = directory.path();
        settings.sourceUrl = QUrl(m_register.baseUrl().toString() + kSourcePath);
        // The interval after a good download is 2 s and after a refused one 100 ms.
        settings.refreshIntervalMs = 2000;
        settings.retryIntervalMs = 100;
        RegisterMirror mirror(settings);
        QSignalSpy refreshed(&mirror, &RegisterMirror::refreshed);
        mirror.start();
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.size(), 1, 5000);
        QVERIFY(refreshed.at(0).at(0).toBool());
        const auto first = mirror.copy();

        // The passports list is refused. The next download must still wait out the 2 s interval,
        // with 1800 ms allowing for timer slack.
        serveRaw(2, "<html>Údržba</html>", "text/html");
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.size(), 2, 5000);
        QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!refreshed.at(1).at(0).toBool());
        QCOMPARE(mirror.copy(), first);

        // Good lists again. After the refused download, the retry comes within 1500 ms, not 2 s.
        serve(Day());
        clock.restart();
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.size(), 3, 5000);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(refreshed.at(2).at(0).toBool());
        // A new copy object replaces the first one.
        QVERIFY(mirror.copy() != first);
    }

    // How old the copy is decides who answers.
    void copyByAge_data() {
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("registerUp");
        QTest::addColumn<QByteArray>("listedAnswer");   // for a document the copy lists
        QTest::addColumn<QByteArray>("unlistedAnswer"); // for one it does not
        QTest::addColumn<bool>("registerAsked");
        QTest::addColumn<bool>("fromCopy");
        // The register says the opposite of the copy, to tell who answered.
        QTest::newRow("fresh, register down")
            << 1 << false << QByteArray("1") << QByteArray("2") << false << true;
        QTest::newRow("fresh, register up")
            << 35 << true << QByteArray("1") << QByteArray("2") << false << true;
        QTest::newRow("stale, register up")
            << 37 << true << QByteArray("2") << QByteArray("1") << true << false;
        QTest::newRow("stale, register down")
            << 37 << false << QByteArray("1") << QByteArray("2") << true << true;
        QTest::newRow("a week old, register down")
            << 7 * 24 - 1 << false << QByteArray("1") << QByteArray("2") << true << true;
        QTest::newRow("older than a week, register down")
            << 7 * 24 + 1 << false << QByteArray("0") << QByteArray("0") << true << false;
        QTest::newRow("from the future, register down")
            << -2 << false << QByteArray("0") << QByteArray("0") << true << false;
    }
    void copyByAge() {
        QFETCH(int, ageHours);
        QFETCH(bool, registerUp);
        QFETCH(QByteArray, listedAnswer);
        QFETCH(QByteArray, unlistedAnswer);
        QFETCH(bool, registerAsked);
        QFETCH(bool, fromCopy);
        QTemporaryDir directory;
        serve(Day());
        const auto service = startMirrored(directory.path());
        RegisterMirror* mirror = service->mirroredLookup().mirror();
        const QDateTime fetched = mirror->copy()->fetchedAt();
        // The mirror's clock is set to the fetch time plus ageHours, which makes the copy that
        // many hours old.
        mirror->setClock([fetched, ageHours] { return fetched.addSecs(qint64(ageHours) * 3600); });

        const QString listed = QStringLiteral("111111111");
        const QString unlisted = QStringLiteral("888888888");
        if (registerUp) {
            // The register is made to answer the opposite of the copy, so each answer shows who
            // gave it.
            m_register.answerNotListed(listed);
            m_register.answerListed(unlisted);
        } else {
            // For "down", the listed number gets 503 and the unlisted one a hang-up: two different
            // ways of failing.
            m_register.answer(listed, {{}, 503});
            m_register.answer(unlisted, {{}, 0, 0, false, true});
        }
        const int asked = m_register.requests();
        QCOMPARE(simple(*service, listed, QStringLiteral("0")), listedAnswer);
        QCOMPARE(simple(*service, unlisted, QStringLiteral("0")), unlistedAnswer);
        // Any request at all to the register counts as asked.
        QCOMPARE(m_register.requests() > asked, registerAsked);

        const QString result =
            page(*service, QStringLiteral("/overeni-dokladu/vysledek-overeni/?number=%1&type=0").arg(listed));
        QCOMPARE(result.contains(QStringLiteral("podle kopie registru ze dne ") + today()), fromCopy);
        QCOMPARE(result.contains(QStringLiteral("on-line registr Ministerstva vnitra")),
                 !fromCopy && registerUp);
        // When the copy stood in for the register, the page says why.
        QCOMPARE(result.contains(QStringLiteral("proto odpověděla kopie")), fromCopy && registerAsked);
    }
};

// A full application object and its event loop, which QSignalSpy::wait, the sockets and the timers
// of these tests need.
QTEST_MAIN(RegisterCopyTest)
#include "tst_register_copy.moc"
