// Figures for the local copy of the register, on loopback only: 10 000 000
// generated documents in the three lists, downloaded from a stand-in, read,
// indexed and mapped, with the time and peak memory of the build on its own;
// the peak memory of reading lists of 1 GiB unpacked; then lookups in the
// index, and requests per second of questions the copy answers beside
// questions the cache answers, in one run. Run it by hand, it is not a test.
#include "InvalidList.h"
#include "ListArchives.h"
#include "OnThread.h"
#include "ProcessMemory.h"
#include "RegisterCopy.h"
#include "RegisterMirror.h"
#include "ServiceServer.h"
#include "StandInRegister.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// For example, 3145728 bytes gives 3.0.
double mib(qint64 bytes) {
    return double(bytes) / (1024 * 1024);
}
// Peak memory over what is resident now, from here to the end of the run.
class PeakSince {
public:
    // The starting resident size is recorded and the peak is reset, so growthMiB reports how far
    // the peak rose above that starting point.
    PeakSince() : m_resident(ProcessMemory::resident()) { ProcessMemory::resetPeak(); }
    double growthMiB() const { return mib(ProcessMemory::peak() - m_resident); }
    double residentMiB() const { return mib(m_resident); }

private:
    qint64 m_resident;
};
// Processor time of this thread: the machine may be busy with others.
double threadSeconds() {
    timespec now{};
    // Thread CPU time in seconds: seconds plus nanoseconds divided by 1e9.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Keeps one connection busy with one request after another.
class Connection {
public:
    // Only one request is in flight at a time: the next is sent only after the previous answer has
    // arrived, so the connection never pipelines.
    Connection(quint16 port, std::function<QByteArray()> nextPath, int* answers, int* failures,
               std::function<void()> done)
        : m_nextPath(std::move(nextPath)), m_answers(answers), m_failures(failures), m_done(std::move(done)) {
        QObject::connect(&m_socket, &QTcpSocket::connected, [this] { sendNext(); });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

private:
    void sendNext() {
        const QByteArray path = m_nextPath();
        // An empty path from the shared generator ends this client: it disconnects and reports to
        // load, which counts the clients still open.
        if (path.isEmpty()) {
            m_socket.disconnectFromHost();
            m_done();
            return;
        }
        m_buffer.clear();
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    void read() {
        m_buffer += m_socket.readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        // An answer counts once the head has ended and at least one body byte has arrived. For a
        // head ending at index 100, 105 bytes are needed, and byte 104 is the body's first, the
        // digit of the plain answer.
        if (end < 0 || m_buffer.size() < end + 5)
            return;
        ++*m_answers;
        // A status other than 200, or a body starting with '0', is counted as a failure; the
        // service answers '0' among other cases to a query it cannot read.
        if (!m_buffer.startsWith("HTTP/1.1 200") || m_buffer.at(end + 4) == '0')
            ++*m_failures;
        sendNext();
    }

    QTcpSocket m_socket;
    std::function<QByteArray()> m_nextPath;
    int* m_answers;
    int* m_failures;
    std::function<void()> m_done;
    QByteArray m_buffer;
};

// All clients share the counters and the path generator, whose captures are references, so the
// total number of requests is set by the generator, not per client.
void load(const char* name, quint16 port, int connections, const std::function<QByteArray()>& nextPath) {
    int answers = 0, failures = 0, open = connections;
    QEventLoop loop;
    std::vector<std::unique_ptr<Connection>> clients;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < connections; ++i) {
        clients.push_back(std::make_unique<Connection>(port, nextPath, &answers, &failures, [&] {
            if (--open == 0)
                loop.quit();
        }));
    }
    // Stops waiting after 60 s even if some clients have not finished, so the printed rate then
    // covers only the answers received in that time.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("  %-52s %7d answers in %5.2f s = %7.0f/s, failures %d\n", name, answers, seconds,
                answers / seconds, failures);
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The first argument, when given, sets the document count; otherwise the count is 10 000 000.
    const qint64 total = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10000000;
    // Shares of the lists as the register has them roughly: most cards without a series.
    const qint64 counts[kListKinds] = {total * 7 / 10, total / 10, total - total * 7 / 10 - total / 10};
    std::printf("generating %lld documents (%lld cards, %lld cards with a series, %lld passports)\n",
                static_cast<long long>(total), static_cast<long long>(counts[0]),
                static_cast<long long>(counts[1]), static_cast<long long>(counts[2]));

    // Present numbers come from a lower range, absent ones from above it.
    std::mt19937_64 random(20261211);
    // With the default count, every 50th document gives 140 000 samples from the first list, 20
    // 000 from the second and 40 000 from the third, reaching the 200 000 cap exactly.
    std::vector<DocumentQuery> present; // a sample, for the lookups
    QByteArray zips[kListKinds];
    QElapsedTimer clock;
    clock.start();
    for (int list = 0; list < kListKinds; ++list) {
        QByteArray text;
        // A first-list line is 22 bytes (9 digits, ';', a 10-character date and CRLF), so 24 per
        // line leaves some room to spare.
        text.reserve(counts[list] * 24);
        for (qint64 i = 0; i < counts[list]; ++i) {
            QByteArray number;
            // First-list numbers lie in 100000000 to 899999999, second-list numbers are six digits
            // plus ';' and two letters, and third-list numbers are eight digits.
            if (list == 0)
                number = QByteArray::number(100000000 + random() % 800000000);
            else if (list == 1)
                number = QByteArray::number(100000 + random() % 800000) + ';' + char('A' + random() % 26) +
                         char('A' + random() % 26);
            else
                number = QByteArray::number(10000000 + random() % 80000000);
            // Days stop at 28, so every day exists in every month.
            const int day = 1 + int(random() % 28), month = 1 + int(random() % 12),
                      year = 2000 + int(random() % 27);
            text += number + ';' + (day < 10 ? "0" : "") + QByteArray::number(day) + '.' +
                    (month < 10 ? "0" : "") + QByteArray::number(month) + '.' + QByteArray::number(year) +
                    "\r\n";
            // A sampled number loses its ';', so "123456;AB" is queried as "123456AB"; third-list
            // samples get type "4" and the others type "0".
            if (i % 50 == 0 && present.size() < 200000)
                present.push_back({QString::fromLatin1(QByteArray(number).replace(";", "")),
                                   list == 2 ? QStringLiteral("4") : QStringLiteral("0")});
        }
        const qsizetype csv = text.size();
        zips[list] = zipOf(listFileName(ListKind(list)), text);
        std::printf("  %-12s %9lld B of list, %9lld B zipped\n", qPrintable(listFileName(ListKind(list))),
                    static_cast<long long>(csv), static_cast<long long>(zips[list].size()));
    }
    std::printf("  generated and zipped in %.1f s\n\n", clock.elapsed() / 1000.0);

    QThread registerThread;
    StandInRegister* stand = onThread(registerThread, [] { return new StandInRegister; });
    QMetaObject::invokeMethod(
        stand,
        [stand, &zips] {
            stand->setDefault({StandInRegister::notListed(QStringLiteral("0")), 200, 0});
            for (int i = 0; i < kListKinds; ++i) {
                // Each list's archive is served at the query that names its index; any other path
                // gets the default not-listed answer.
                stand->answerPath(QStringLiteral("/neplatne-doklady/ViewFile.aspx?typ_dokladu=%1").arg(i),
                                  {zips[i], 200, 0, false, false, {}, "application/zip"});
            }
        },
        Qt::BlockingQueuedConnection);

    QTemporaryDir directory;
    ServiceOptions options;
    options.port = 0;
    options.registerUrl = stand->url();
    options.ratePerSecond = 1e6;
    options.burst = 1e6;
    options.limits.maxPerClient = 1000;
    options.mirrorDirectory = directory.path();
    options.mirrorSourceUrl =
        QUrl(stand->baseUrl().toString() + QStringLiteral("/neplatne-doklady/ViewFile.aspx"));

    // Download, unpack, read, sort, write and map, as the service does it.
    std::printf("first download into an empty folder\n");
    const PeakSince download;
    QThread serviceThread;
    clock.restart();
    bool refreshed = false;
    QString message;
    std::atomic<bool> finished = false;
    // The service lives on its own thread while the main thread polls; the refreshed handler is a
    // direct connection, so it runs on the thread that emits the signal.
    ServiceServer* service = onThread(serviceThread, [&] {
        auto* server = new ServiceServer(options);
        QObject::connect(
            server->mirroredLookup().mirror(), &RegisterMirror::refreshed, server,
            [&](bool ok, const QString& text) {
                refreshed = ok;
                message = text;
                // `finished` is atomic and stored last, so once the polling loop sees it,
                // `refreshed` and `message` have already been written.
                finished = true;
            },
            Qt::DirectConnection);
        QString error;
        if (!server->start(&error))
            qFatal("%s", qPrintable(error));
        return server;
    });
    while (!finished)
        QThread::msleep(20);
    const double refreshSeconds = clock.elapsed() / 1000.0;
    if (!refreshed)
        qFatal("%s", qPrintable(message));
    const QString index = QDir(directory.path()).filePath(QString::fromLatin1(RegisterMirror::kIndexName));
    std::printf("  %s\n  download to answering copy %.1f s; peak memory during it %.0f MiB over the %.0f MiB "
                "before (the stand-in's copies of what it sends included)\n\n",
                qPrintable(message), refreshSeconds, download.growthMiB(), download.residentMiB());

    // The build on its own, as the service's build thread does it: no
    // stand-in, no network, the archives on the disk.
    std::printf("building a copy from the three archives\n");
    {
        // The archives are written to disk first, so the timing covers only reading them, as the
        // build thread does.
        QTemporaryDir parts;
        std::array<QString, kListKinds> paths;
        for (int i = 0; i < kListKinds; ++i) {
            paths[i] = parts.filePath(QStringLiteral("%1.zip").arg(i));
            QFile file(paths[i]);
            if (file.open(QIODevice::WriteOnly))
                file.write(zips[i]);
        }
        const PeakSince build;
        RegisterCopy::Lists lists;
        clock.restart();
        double cpu = threadSeconds();
        for (int i = 0; i < kListKinds; ++i) {
            ListArchive archive = readListArchive(paths[i], ListKind(i));
            if (!archive.error.isEmpty())
                qFatal("%s", qPrintable(archive.error));
            lists[i] = std::move(archive.entries);
        }
        const double readSeconds = clock.elapsed() / 1000.0;
        std::printf("  unpack, read and sort the lists   %6.2f s (processor %.2f s), peak memory +%.0f MiB\n",
                    readSeconds, threadSeconds() - cpu, build.growthMiB());
        clock.restart();
        cpu = threadSeconds();
        QString error;
        const QString target = parts.filePath(QStringLiteral("x.idx"));
        if (!RegisterCopy::write(target, QDateTime::currentDateTimeUtc(), lists, &error))
            qFatal("%s", qPrintable(error));
        // The read lists are freed before the index is mapped.
        lists = {};
        const auto built = RegisterCopy::open(target, &error);
        if (!built)
            qFatal("%s", qPrintable(error));
        std::printf("  write and map the index           %6.2f s (processor %.2f s)\n",
                    clock.elapsed() / 1000.0, threadSeconds() - cpu);
        std::printf(
            "  the whole build                   %6.2f s, peak memory +%.0f MiB over the %.0f MiB before "
            "(the index is %.0f MiB)\n\n",
            readSeconds + clock.elapsed() / 1000.0, build.growthMiB(), build.residentMiB(),
            mib(built->fileSize()));
    }

    // Lists of 1 GiB unpacked, read as the build thread reads them.
    std::printf("a list of 1 GiB unpacked\n");
    {
        QTemporaryDir parts;
        // Each generated list is 1 GiB unpacked, that is 1073741824 bytes.
        const qint64 size = qint64(1) << 30;
        QByteArray block;
        // The block holds 1000 lines of about 20 bytes each, with numbers spaced 7919 apart.
        for (int i = 0; i < 1000; ++i)
            block += QByteArray::number(100000000 + i * 7919) + ";1.1.2020\r\n";
        qint64 next = 0;
        const struct {
            const char* name;
            std::function<void(QByteArray&)> lines;
        } kinds[] = {
            {"1000 documents over and over", [&block](QByteArray& piece) { piece += block; }},
            {"all documents distinct",
             [&next](QByteArray& piece) {
                 // `next` is shared across calls, so each call adds a number that has not been
                 // used before.
                 piece += QByteArray::number(100000000 + next++) + ";1.1.2020\r\n";
             }},
        };
        for (const auto& kind : kinds) {
            clock.restart();
            const QString path = parts.filePath(QStringLiteral("big.zip"));
            qint64 zipped = 0;
            {
                const QByteArray zip = zipStreamed(listFileName(ListKind::IdentityCards), size, kind.lines);
                zipped = zip.size();
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(zip);
            }
            const double made = clock.elapsed() / 1000.0;
            const PeakSince read;
            clock.restart();
            const ListArchive archive = readListArchive(path, ListKind::IdentityCards);
            std::printf(
                "  %-30s %5.0f MB zipped (made in %.0f s): read in %5.2f s, peak memory +%.0f MiB; %s\n",
                kind.name, zipped / 1e6, made, clock.elapsed() / 1000.0, read.growthMiB(),
                archive.error.isEmpty()
                    ? qPrintable(QStringLiteral("%1 documents").arg(archive.entries.size()))
                    : qPrintable(archive.error));
        }
        std::printf("\n");
    }

    // Resident memory is sampled before a second mapping of the index the service already uses, to
    // show what the extra mapping adds.
    const qint64 residentMapped = ProcessMemory::resident();
    clock.restart();
    QString error;
    const auto copy = RegisterCopy::open(index, &error);
    std::printf("  map and check the index at start  %6.3f s (the file in the page cache)\n",
                clock.nsecsElapsed() / 1e9);
    std::printf("  index %lld B for %lld documents = %.2f B each; resident after a second mapping +%.0f MiB "
                "(file pages, shared)\n\n",
                static_cast<long long>(copy->fileSize()), static_cast<long long>(copy->documents()),
                double(copy->fileSize()) / double(copy->documents()),
                mib(ProcessMemory::resident() - residentMapped));

    // Lookups in the index itself.
    std::printf("lookups in the index\n");
    {
        // Random numbers where the cards lie: nearly all of them not listed.
        std::vector<DocumentQuery> randomCards;
        // The same number of queries as the listed sample, drawn from the first list's number
        // range with type "0".
        std::mt19937_64 other(7);
        for (size_t i = 0; i < present.size(); ++i)
            randomCards.push_back({QString::number(100000000 + other() % 800000000), QStringLiteral("0")});
        for (const auto& [name, queries] :
             {std::pair{"listed", &present}, std::pair{"random card numbers", &randomCards}}) {
            qint64 found = 0;
            clock.restart();
            const double cpu = threadSeconds();
            const int rounds = 5;
            // Each set is looked up five times; `found` counts only the Listed verdicts.
            for (int round = 0; round < rounds; ++round) {
                for (const DocumentQuery& query : *queries)
                    found += copy->look(query).verdict == RegisterCopy::Verdict::Listed;
            }
            const double seconds = clock.nsecsElapsed() / 1e9;
            const double processor = threadSeconds() - cpu;
            std::printf(
                "  %-20s %8zu lookups in %5.3f s = %5.2f million/s; by processor time %5.2f million/s "
                "(found %lld)\n",
                name, queries->size() * rounds, seconds, queries->size() * rounds / seconds / 1e6,
                queries->size() * rounds / processor / 1e6, static_cast<long long>(found));
        }
    }

    // Requests through the service: the cache answers green passports the
    // register was asked about once; the copy answers new questions.
    std::printf("\nrequests, 8 connections\n");
    const quint16 port = service->port();
    int warm = 0;
    // Ten clients ask about "G0" to "G99" with type 5 once each, so every one of them reaches the
    // register and then sits in the cache.
    load("cache warm-up: 100 green passports (register asked)", port, 10, [&]() -> QByteArray {
        return warm < 100 ? "/overeni-dokladu/simple/?number=G" + QByteArray::number(warm++) + "&type=5"
                          : QByteArray();
    });
    const int requests = 40000;
    int sent = 0;
    // 40 000 requests cycle through the same 100 numbers, so every one is answered from the cache.
    load("cached answers (green passports)", port, 8, [&]() -> QByteArray {
        return sent < requests
                   ? "/overeni-dokladu/simple/?number=G" + QByteArray::number(sent++ % 100) + "&type=5"
                   : QByteArray();
    });
    sent = 0;
    load("new questions answered by the copy (half listed)", port, 8, [&]() -> QByteArray {
        if (sent >= requests)
            return {};
        const int i = sent++;
        // Even requests ask about 900000000 plus i, just above the first list's highest generated
        // number 899999999, so they are not listed; odd requests take a listed sample.
        if (i % 2 == 0)
            return "/overeni-dokladu/simple/?number=" + QByteArray::number(900000000 + i) + "&type=0";
        const DocumentQuery& listed = present[size_t(i) % present.size()];
        return "/overeni-dokladu/simple/?number=" + listed.number.toLatin1() +
               "&type=" + listed.type.toLatin1();
    });
    sent = 0;
    load("both mixed, half and half", port, 8, [&]() -> QByteArray {
        if (sent >= requests)
            return {};
        const int i = sent++;
        // Odd i gives i % 100 odd, so the cached half cycles through the 50 odd green numbers; the
        // even half asks about new numbers from 910000000 upward.
        return i % 2 ? "/overeni-dokladu/simple/?number=G" + QByteArray::number(i % 100) + "&type=5"
                     : "/overeni-dokladu/simple/?number=" + QByteArray::number(910000000 + i) + "&type=0";
    });
    qint64 upstream = 0, fromCopy = 0;
    // The counters are read on the service's own thread, through a blocking call.
    QMetaObject::invokeMethod(
        service,
        [&] {
            upstream = service->lookup().upstreamRequests();
            fromCopy = service->mirroredLookup().copyAnswers();
        },
        Qt::BlockingQueuedConnection);
    std::printf("\nquestions sent to the register in all: %lld; answered by the copy: %lld\n",
                static_cast<long long>(upstream), static_cast<long long>(fromCopy));

    // Each object is deleted on its own thread before that thread is stopped and joined.
    QMetaObject::invokeMethod(
        service, [service] { delete service; }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        stand, [stand] { delete stand; }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    registerThread.quit();
    serviceThread.wait();
    registerThread.wait();
    return 0;
}
