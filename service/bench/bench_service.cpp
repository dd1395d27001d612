// Load figures for the web service, on loopback only: answers per second when
// the cache answers, and latency when every question waits for a slow register;
// then answers per second from the cache and from the local copy of the
// register beside nginx serving a one-byte file, both loaded by the same wrk.
// Bounded in count and time; run it by hand, it is not a test.
// "--beside-nginx" runs only the comparison with nginx.
#include "InvalidList.h"
#include "ListArchives.h"
#include "OnThread.h"
#include "RegisterMirror.h"
#include "ServiceServer.h"
#include "StandInRegister.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Keeps one connection busy: a request, its whole answer, the next request.
class Connection {
public:
    Connection(quint16 port, std::function<QByteArray()> nextPath, std::vector<double>* latencies,
               std::function<void()> done)
        : m_nextPath(std::move(nextPath)), m_latencies(latencies), m_done(std::move(done)) {
        // The handlers are connected before connectToHost, so the first request goes out from the
        // connected signal. After that the connection runs only on signals from whatever event
        // loop is spinning, which is the QEventLoop in load.
        QObject::connect(&m_socket, &QTcpSocket::connected, [this] { sendNext(); });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    int failures() const { return m_failures; }

private:
    // Takes the next path from the shared source. An empty path means the source has run dry, so
    // this connection closes and reports itself done. Otherwise it clears the buffer and starts
    // the clock just before writing, so the latency covers everything from sending to the last
    // byte of the answer.
    void sendNext() {
        const QByteArray path = m_nextPath();
        if (path.isEmpty()) {
            m_socket.disconnectFromHost();
            m_done();
            return;
        }
        // The buffer must hold only the answer to this request, because read parses it from the
        // start.
        m_buffer.clear();
        m_clock.start();
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    // Gathers bytes until the header block and the whole body have arrived. Only then does it
    // count the answer, record its latency and send the next request on the same keep-alive
    // connection.
    void read() {
        m_buffer += m_socket.readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const qsizetype lengthAt = m_buffer.indexOf("Content-Length: ");
        const qsizetype lengthEnd = m_buffer.indexOf("\r\n", lengthAt);
        // "Content-Length: " is 16 characters, so the number starts 16 bytes after lengthAt and
        // runs up to the next CRLF.
        const int length = m_buffer.mid(lengthAt + 16, lengthEnd - lengthAt - 16).toInt();
        // Example: if the headers end at index 100, the body starts at 104. With Content-Length 1,
        // the answer is complete once the buffer holds 105 bytes.
        if (m_buffer.size() < end + 4 + length)
            return;
        // Any status other than exactly "HTTP/1.1 200" still counts as an answer and still gets a
        // latency, but it also adds one to the failures.
        if (!m_buffer.startsWith("HTTP/1.1 200"))
            ++m_failures;
        // Nanoseconds divided by 1e6 give milliseconds.
        m_latencies->push_back(m_clock.nsecsElapsed() / 1e6);
        sendNext();
    }

    QTcpSocket m_socket;
    std::function<QByteArray()> m_nextPath;
    std::vector<double>* m_latencies;
    std::function<void()> m_done;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
    int m_failures = 0;
};

// The result of one load. latencies holds one entry per complete answer, in milliseconds, so its
// size is the answer count. seconds is wall time and failures is the number of non-200 answers.
struct Run {
    double seconds = 0;
    int failures = 0;
    std::vector<double> latencies;
};

// `connections` clients in parallel until `nextPath` runs dry or the time is up.
Run load(quint16 port, int connections, const std::function<QByteArray()>& nextPath, int limitMs) {
    // open counts the connections still running. Each done callback decrements it, and the last
    // one quits the loop. Each Connection gets its own copy of nextPath, but the callers' lambdas
    // capture their counters by reference, so all the copies draw from one sequence.
    Run run;
    int open = connections;
    QEventLoop loop;
    std::vector<std::unique_ptr<Connection>> clients;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < connections; ++i) {
        clients.push_back(std::make_unique<Connection>(port, nextPath, &run.latencies, [&] {
            if (--open == 0)
                loop.quit();
        }));
    }
    // This time limit also quits the loop. Answers still in flight at that point are never
    // counted, because a latency is only pushed once an answer is complete.
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The wall time starts before the connections are made, so it includes connecting.
    run.seconds = clock.nsecsElapsed() / 1e9;
    for (const auto& client : clients)
        run.failures += client->failures();
    return run;
}

// Takes the nearest rank after rounding, at index round(p*(n-1)). Example: with 20 values and p =
// 0.95, 0.95*19 + 0.5 = 18.55, which truncates to index 18. values is taken by value, so sorting
// leaves the caller's order alone.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5))];
}

// Answers per second is the number of latencies divided by wall seconds. An empty run prints zero
// for the percentiles and the maximum.
void report(const char* name, const Run& run) {
    std::printf("%-44s %6zu answers in %5.2f s = %8.0f/s   latency ms p50 %6.2f  p95 %6.2f  max %6.2f  "
                "failures %d\n",
                name, run.latencies.size(), run.seconds, run.latencies.size() / run.seconds,
                percentile(run.latencies, 0.5), percentile(run.latencies, 0.95),
                run.latencies.empty() ? 0.0 : *std::max_element(run.latencies.begin(), run.latencies.end()),
                run.failures);
}

// Looks on PATH first, then in /usr/sbin and /sbin, which are not always on PATH. Returns an empty
// string when the program is not found.
QString findProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// Port 0 lets the system choose a port. The probe closes when this function returns, which frees
// the port for nginx to bind. If listen fails, serverPort gives 0.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Polls by connecting, waiting up to 200 ms per attempt with a 50 ms pause between attempts.
// Returns true at the first connection that succeeds, or false once timeoutMs has passed.
bool waitForListener(quint16 port, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// nginx with one worker process serving a file of one byte from a temporary
// folder on a loopback port: what a bare, well-made HTTP server does on this
// machine. The service answers on one thread, so one worker is the fair match.
class Nginx {
public:
    // Writes the one-byte file www/0, opens up permissions, writes a config whose pid, log and
    // temp paths all lie inside the temporary folder, and starts nginx in the foreground. Because
    // of daemon off, m_process is the master itself. The port is chosen before the config is
    // written, since the config's listen line needs it.
    bool start(const QString& program) {
        if (!m_folder.isValid())
            return false;
        const QDir dir(m_folder.path());
        dir.mkpath(QStringLiteral("www"));
        dir.mkpath(QStringLiteral("logs"));
        QFile byte(dir.filePath(QStringLiteral("www/0")));
        if (!byte.open(QIODevice::WriteOnly) || byte.write("0") != 1)
            return false;
        byte.close();
        // The worker runs as nobody when started by root: it must reach the file.
        for (const QString& path : {m_folder.path(), dir.filePath(QStringLiteral("www"))})
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
        // The file must be readable by others, and the two folders above it must be searchable by
        // others, for the worker to serve it.
        QFile::setPermissions(byte.fileName(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        m_port = freeLoopbackPort();
        const QString temp = dir.filePath(QStringLiteral("logs"));
        const QString config =
            QStringLiteral(
                "worker_processes 1;\n"
                "daemon off;\n"
                "pid %1/nginx.pid;\n"
                "error_log %1/error.log;\n"
                "events { worker_connections 1024; }\n"
                "http {\n"
                "  access_log off;\n"
                // Like the service, which never closes a busy connection.
                "  keepalive_requests 100000000;\n"
                "  client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                "  fastcgi_temp_path %1/fastcgi; uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                "  default_type text/plain;\n"
                "  server { listen 127.0.0.1:%2; root %3; }\n"
                "}\n")
                .arg(temp)
                .arg(m_port)
                .arg(dir.filePath(QStringLiteral("www")));
        QFile file(dir.filePath(QStringLiteral("nginx.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
            return false;
        file.close();
        // nginx's stderr is forwarded to this program's stderr, so start-up errors are visible.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -p sets the prefix, -e sends the early error log into the folder, and -c names the
        // config file just written.
        m_process.start(program, {QStringLiteral("-p"), m_folder.path(), QStringLiteral("-e"),
                                  dir.filePath(QStringLiteral("logs/error.log")), QStringLiteral("-c"),
                                  file.fileName()});
        // Returns true only when the process has started and its port accepts connections, each
        // within 5 s. If it fails, the destructor stops whatever did start.
        return m_process.waitForStarted(5000) && waitForListener(m_port, 5000);
    }
    // Asks nginx to stop first and kills it if it has not finished within 5 s. m_folder is
    // declared before m_process, so it is destroyed after it, and the folder is removed only once
    // nginx is gone.
    ~Nginx() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port) + "/0"; }
    // The worker's /proc stat file: it does the serving.
    QString workerStat() const {
        // Reads the children of the master's main thread, whose task id equals its process id.
        // With one worker process, the first child is the worker. The result is empty when this
        // file cannot be read or lists no child; processorSeconds then gives 0.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(m_process.processId()));
        if (!children.open(QIODevice::ReadOnly))
            return {};
        const QByteArray first = children.readAll().trimmed().split(' ').first();
        return first.isEmpty() ? QString() : QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(first));
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

// Processor time (user and system) a thread or process has used so far, in
// seconds, from /proc/<pid>/task/<tid>/stat.
double processorSeconds(const QString& statPath) {
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Both values are zero for a run that failed.
struct Measured {
    double perSecond = 0;
    double processorUsPerAnswer = 0; // of the server alone
};

// What wrk (one thread, `connections` connections) got in `seconds`, and the
// server's processor time per answer meanwhile; zero when wrk failed or any
// answer was not a success.
Measured wrkRun(const QString& wrk, const QByteArray& url, int connections, int seconds,
                const QString& serverStat) {
    // Samples the server's processor time before wrk starts and after it exits, so the difference
    // is whatever the server used during wrk's whole life. Example: 0.9 s used over 300000
    // requests gives 0.9 * 1e6 / 300000 = 3 µs per answer.
    QProcess process;
    const double before = processorSeconds(serverStat);
    process.start(wrk, {QStringLiteral("-t1"), QStringLiteral("-c%1").arg(connections),
                        QStringLiteral("-d%1s").arg(seconds), QString::fromLatin1(url)});
    // Allows 20 s beyond the run length. On timeout, wrk is killed and the run counts as zero.
    if (!process.waitForFinished((seconds + 20) * 1000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const double used = processorSeconds(serverStat) - before;
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    // wrk prints these lines only when there were non-2xx answers or socket errors. Such a run is
    // dropped, and its output is shown.
    if (out.contains(QLatin1String("Non-2xx")) || out.contains(QLatin1String("Socket errors"))) {
        std::fprintf(stderr, "%s\n", qPrintable(out));
        return {};
    }
    // Parses the rate and the total request count from wrk's summary. A missing count or a count
    // of zero gives a zero result instead of a division by zero.
    const auto rate = QRegularExpression(QStringLiteral("Requests/sec:\\s*([0-9.]+)")).match(out);
    const auto count = QRegularExpression(QStringLiteral("([0-9]+) requests in")).match(out);
    if (!rate.hasMatch() || !count.hasMatch() || count.captured(1).toLongLong() == 0)
        return {};
    return {rate.captured(1).toDouble(), used * 1e6 / count.captured(1).toDouble()};
}

// Returns the upper middle value for an even count; for 5 rounds it is index 2. Failed rounds
// enter as zeros and pull the median down.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A local copy of the register with a few thousand documents in each list,
// served by the stand-in for the service to download.
void serveLists(StandInRegister* stand) {
    // Each list kind gets 5000 numbers, 100000000 + 7n. Example: n = 100 gives 100000700, the
    // number the comparison asks for. The result is served zipped at the path with typ_dokladu set
    // to the kind's index.
    for (int i = 0; i < kListKinds; ++i) {
        QByteArray lines;
        for (int n = 0; n < 5000; ++n) {
            lines += QByteArray::number(100000000 + n * 7);
            if (ListKind(i) == ListKind::IdentityCardsWithSeries)
                lines += ";AB";
            lines += ";01.02.2010\r\n";
        }
        stand->answerPath(
            QStringLiteral("/neplatne-doklady/ViewFile.aspx?typ_dokladu=%1").arg(i),
            {zipOf(listFileName(ListKind(i)), lines), 200, 0, false, false, {}, "application/zip"});
    }
}

// The service beside nginx: alternating runs of the same wrk, medians.
QByteArray getOnce(quint16 port, const QByteArray& path) {
    // Sends one request with Connection: close and reads until the server closes or 5 s pass.
    // Returns the raw headers and body.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(2000);
    socket.write("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5000) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

// The service lives on another thread. The blocking queued call reads its counter there and makes
// the caller wait for the value. Calling this from the service's own thread would deadlock.
qint64 askedRegister(ServiceServer* service) {
    qint64 count = 0;
    QMetaObject::invokeMethod(
        service, [&] { count = service->lookup().upstreamRequests(); }, Qt::BlockingQueuedConnection);
    return count;
}

qint64 copyAnswers(ServiceServer* service) {
    qint64 count = 0;
    QMetaObject::invokeMethod(
        service, [&] { count = service->mirroredLookup().copyAnswers(); }, Qt::BlockingQueuedConnection);
    return count;
}

void besideNginx(ServiceServer* service) {
    const QString wrk = findProgram(QStringLiteral("wrk"));
    const QString nginxProgram = findProgram(QStringLiteral("nginx"));
    if (wrk.isEmpty() || nginxProgram.isEmpty()) {
        std::printf("\nbeside nginx: skipped, needs wrk and nginx (Debian packages wrk, nginx-light)\n");
        return;
    }
    Nginx nginx;
    if (!nginx.start(nginxProgram)) {
        std::printf("\nbeside nginx: nginx did not start\n");
        return;
    }
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(service->port());
    // The cache holds the answer once the register has been asked.
    // Green passports are not in the copy: the register is asked once, then the cache answers.
    const QByteArray cached = base + "/overeni-dokladu/simple/?number=G1&type=5";
    // This first request makes the register be asked, so the cache holds the answer from here on.
    getOnce(service->port(), cached.mid(base.size()));
    // A listed card: the copy answers every time, nothing is cached.
    const QByteArray fromCopy = base + "/overeni-dokladu/simple/?number=100000700&type=0";
    // Both must be what they claim before they are counted.
    const qint64 upstreamBefore = askedRegister(service);
    // The counters are snapshotted here so that the two checked requests can be shown to add no
    // register question and exactly one answer from the copy. Each answer must also end with the
    // expected single body byte.
    const qint64 copyBefore = copyAnswers(service);
    const QByteArray first = getOnce(service->port(), cached.mid(base.size()));
    const QByteArray second = getOnce(service->port(), fromCopy.mid(base.size()));
    if (!first.endsWith("\r\n\r\n2") || !second.endsWith("\r\n\r\n1") ||
        askedRegister(service) != upstreamBefore || copyAnswers(service) != copyBefore + 1) {
        std::printf("\nbeside nginx: the service did not answer from its cache and copy:\n%s\n%s\n",
                    first.constData(), second.constData());
        return;
    }
    // A positive BENCH_SECONDS overrides the default of 3 s per run.
    const int seconds =
        qEnvironmentVariableIntValue("BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SECONDS") : 3;
    const int rounds = 5;
    // The service answers on its own thread; its processor time is that thread's.
    qint64 serviceThread = 0;
    // gettid runs on the service thread, so serviceStat counts that thread alone, not wrk or this
    // thread.
    QMetaObject::invokeMethod(
        service, [&] { serviceThread = qint64(::gettid()); }, Qt::BlockingQueuedConnection);
    const QString serviceStat = QStringLiteral("/proc/self/task/%1/stat").arg(serviceThread);
    const QString nginxStat = nginx.workerStat();
    std::printf(
        "\nbeside nginx (one worker, a one-byte file), wrk -t1, %d s a run, medians of %d alternating "
        "runs;\nprocessor time per answer of the server alone (its thread, the nginx worker), which a "
        "loaded machine\ndisturbs less than answers per second\n",
        seconds, rounds);
    std::printf("%-36s %10s %10s %6s   %12s %12s %6s\n", "", "service/s", "nginx/s", "ratio", "service µs",
                "nginx µs", "ratio");
    // Within each round, the service and nginx are loaded one after the other, so slow drifts in
    // machine load affect both alike.
    for (int connections : {8, 64}) {
        for (const auto& [name, url] :
             {std::pair{"cache hits", cached}, std::pair{"answers from the copy", fromCopy}}) {
            std::vector<double> ours, theirs, ourCost, theirCost;
            for (int round = 0; round < rounds; ++round) {
                const Measured a = wrkRun(wrk, url, connections, seconds, serviceStat);
                const Measured b = wrkRun(wrk, nginx.url(), connections, seconds, nginxStat);
                ours.push_back(a.perSecond);
                theirs.push_back(b.perSecond);
                ourCost.push_back(a.processorUsPerAnswer);
                theirCost.push_back(b.processorUsPerAnswer);
            }
            // Answers-per-second ratio is service over nginx: above 1, the service is faster.
            const double a = median(ours), b = median(theirs);
            const double ac = median(ourCost), bc = median(theirCost);
            // Processor time ratio as nginx's over the service's: above 1 the service is cheaper.
            std::printf(
                "%-36s %10.0f %10.0f %6.2f   %12.2f %12.2f %6.2f\n",
                qPrintable(QStringLiteral("%1, %2 connections").arg(QLatin1String(name)).arg(connections)), a,
                b, b > 0 ? a / b : 0.0, ac, bc, ac > 0 ? bc / ac : 0.0);
            // Flushed so each row appears while the long runs continue.
            std::fflush(stdout);
        }
    }
}

} // namespace

// A second service, with a local copy of the register, for the comparison with nginx.
void runBesideNginx(StandInRegister* stand) {
    QMetaObject::invokeMethod(
        stand, [stand] { serveLists(stand); }, Qt::BlockingQueuedConnection);
    QTemporaryDir directory;
    ServiceOptions options;
    options.port = 0;
    options.registerUrl = stand->url();
    options.ratePerSecond = 1e9;
    options.burst = 1e9;
    options.limits.maxPerClient = 1000;
    options.mirrorDirectory = directory.path();
    options.mirrorSourceUrl =
        QUrl(stand->baseUrl().toString() + QStringLiteral("/neplatne-doklady/ViewFile.aspx"));
    // The slot runs on the mirror's emitting thread because of DirectConnection. It writes only
    // this atomic, which the main thread polls.
    std::atomic<int> refreshed = 0; // 1 done, -1 failed
    QThread serviceThread;
    ServiceServer* service = onThread(serviceThread, [&] {
        auto* server = new ServiceServer(options);
        QObject::connect(
            server->mirroredLookup().mirror(), &RegisterMirror::refreshed, server,
            [&](bool ok, const QString& text) {
                if (!ok)
                    std::fprintf(stderr, "%s\n", qPrintable(text));
                refreshed = ok ? 1 : -1;
            },
            Qt::DirectConnection);
        QString error;
        if (!server->start(&error))
            qFatal("%s", qPrintable(error));
        return server;
    });
    // Waits up to 600 × 50 ms = 30 s for the first refresh.
    for (int i = 0; i < 600 && refreshed == 0; ++i)
        QThread::msleep(50);
    if (refreshed == 1)
        besideNginx(service);
    else
        std::printf("\nbeside nginx: the local copy was not built\n");
    // The service is deleted on its own thread, and only then is that thread stopped.
    QMetaObject::invokeMethod(
        service, [service] { delete service; }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
}

// Defaults to the offscreen platform, so the program runs without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool onlyBesideNginx = app.arguments().contains(QStringLiteral("--beside-nginx"));

    QThread registerThread;
    StandInRegister* stand = onThread(registerThread, [] { return new StandInRegister; });
    const QUrl registerUrl = stand->url();
    QMetaObject::invokeMethod(
        stand,
        [stand] {
            // Any question the register is asked gets this same default answer.
            stand->setDefault({StandInRegister::notListed(QStringLiteral("0")), 200, 200});
        },
        Qt::BlockingQueuedConnection);

    if (onlyBesideNginx) {
        runBesideNginx(stand);
        QMetaObject::invokeMethod(
            stand, [stand] { delete stand; }, Qt::BlockingQueuedConnection);
        registerThread.quit();
        registerThread.wait();
        return 0;
    }

    ServiceOptions options;
    options.port = 0;
    options.registerUrl = registerUrl;
    // High enough that rate limiting never shapes the figures.
    options.ratePerSecond = 1e6;
    options.burst = 1e6;
    options.limits.maxPerClient = 1000;
    QThread serviceThread;
    ServiceServer* service = onThread(serviceThread, [&options] {
        auto* server = new ServiceServer(options);
        QString error;
        if (!server->start(&error))
            qFatal("%s", qPrintable(error));
        return server;
    });
    const quint16 port = service->port();
    std::printf("service on 127.0.0.1:%u, stand-in register delaying every answer by 200 ms\n\n",
                unsigned(port));

    // Warm the cache with 100 documents, then ask only for those.
    int warm = 0;
    // W0 to W99 are each asked once and each misses, filling the cache for the runs that follow.
    report("cache warm-up (100 misses, 10 connections)",
           load(
               port, 10,
               [&]() -> QByteArray {
                   return warm < 100
                              ? "/overeni-dokladu/simple/?number=W" + QByteArray::number(warm++) + "&type=0"
                              : QByteArray();
               },
               10000));
    // sent % 100 cycles through W0 to W99, so every question hits the warmed cache. Each run stops
    // at 20000 questions or 15 s.
    for (int connections : {1, 8, 32}) {
        int sent = 0;
        const int total = 20000;
        const Run run = load(
            port, connections,
            [&]() -> QByteArray {
                if (sent >= total)
                    return {};
                return "/overeni-dokladu/simple/?number=W" + QByteArray::number(sent++ % 100) + "&type=0";
            },
            15000);
        report(qPrintable(QStringLiteral("cache hits, %1 connections").arg(connections)), run);
    }

    // Every question new: each waits for the register.
    for (int connections : {8, 64}) {
        int sent = 0;
        const int total = 4 * connections;
        const Run run = load(
            port, connections,
            [&]() -> QByteArray {
                if (sent >= total)
                    return {};
                return "/overeni-dokladu/simple/?number=M" + QByteArray::number(connections) + "X" +
                       QByteArray::number(sent++) + "&type=4";
            },
            15000);
        report(qPrintable(QStringLiteral("misses, slow register, %1 connections").arg(connections)), run);
    }

    // Everyone asking about the same new document at once: one question to the register.
    {
        // Each of the 50 connections sends the same question once, and then finds the source dry.
        // The printed total of register questions afterwards shows how many reached the register.
        int sent = 0;
        const Run run = load(
            port, 50,
            [&]() -> QByteArray {
                return sent++ < 50 ? QByteArray("/overeni-dokladu/simple/?number=SAME1&type=0")
                                   : QByteArray();
            },
            15000);
        report("same new document, 50 connections at once", run);
    }
    qint64 upstream = 0;
    QMetaObject::invokeMethod(
        service, [&] { upstream = service->lookup().upstreamRequests(); }, Qt::BlockingQueuedConnection);
    std::printf("\nquestions sent to the register in all: %lld\n", static_cast<long long>(upstream));

    QMetaObject::invokeMethod(
        service, [service] { delete service; }, Qt::BlockingQueuedConnection);
    runBesideNginx(stand);
    QMetaObject::invokeMethod(
        stand, [stand] { delete stand; }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    registerThread.quit();
    serviceThread.wait();
    registerThread.wait();
    return 0;
}
