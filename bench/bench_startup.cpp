// The start of the program against a bare Qt Widgets window, and the
// settings store's reads and writes.
//   bench_startup
// Both programs are started as separate processes, in turn, with the same
// data; a hook loaded with LD_PRELOAD (first_paint_hook.cpp) records the time
// of the first paint of the first window, the resident memory then and the
// shared objects loaded, and ends the process there. Times are medians of
// LORVENA_BENCH_STARTS starts (9 unless set); instruction counts come from one
// start of each under valgrind's callgrind (skipped when valgrind is missing
// or LORVENA_BENCH_CALLGRIND=0). On a loaded machine the instruction counts
// are the figures to compare; the times move with the load.
// LORVENA_BENCH_PROGRAM names another build of the program to start.
// Cases: the usual data, 100 000 saved clauses, a 1 MB settings file.
#include "base/AnsiText.h"
#include "base/DataDir.h"
#include "settings/FirstStart.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void row(const QString& what, const QString& now, const QString& reference, double ratio) {
    std::printf("| %s | %s | %s | %s |\n", qPrintable(what), qPrintable(now), qPrintable(reference),
                ratio > 0 ? qPrintable(QStringLiteral("%1 ×").arg(ratio, 0, 'f', 2)) : "–");
    std::fflush(stdout);
}

struct Program {
    QString label;
    QString path;
    QStringList arguments = {};
};

struct Start {
    double ms = 0;
    double kib = 0;
    int sharedObjects = 0;
    QString window;
};

struct Run {
    QString appData;
    QString scratch;
};

QProcessEnvironment environmentFor(const Run& run, const QString& out) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), run.appData);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LORVENA_FIRST_PAINT_HOOK));
    env.insert(QStringLiteral("LORVENA_FIRST_PAINT_OUT"), out);
    env.insert(QStringLiteral("LORVENA_FIRST_PAINT_START"), QString::number(monotonicNs()));
    return env;
}

std::optional<Start> startOnce(const Program& program, const Run& run) {
    const QString out = run.scratch + QStringLiteral("/first-paint.txt");
    QFile::remove(out);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setProcessEnvironment(environmentFor(run, out));
    p.start(program.path, program.arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> figures = f.readAll().trimmed().split(' ');
    if (figures.size() < 4)
        return std::nullopt;
    return Start{figures[0].toDouble(), figures[1].toDouble(), figures[2].toInt(),
                 QString::fromLatin1(figures[3])};
}

// Instructions from the start to the first paint, from one run under callgrind.
std::optional<double> instructions(const Program& program, const Run& run) {
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty() || qEnvironmentVariable("LORVENA_BENCH_CALLGRIND") == u"0")
        return std::nullopt;
    const QString counts = run.scratch + QStringLiteral("/callgrind.out");
    QFile::remove(counts);
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setProcessEnvironment(environmentFor(run, run.scratch + QStringLiteral("/callgrind-first-paint.txt")));
    p.start(valgrind, QStringList{QStringLiteral("--tool=callgrind"),
                                  QStringLiteral("--callgrind-out-file=") + counts, program.path} +
                          program.arguments);
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    QFile f(counts);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
    return std::nullopt;
}

QString mega(double v) {
    return QStringLiteral("%1 M").arg(v / 1e6, 0, 'f', 1);
}

// The program and the bare window started in turn, so that the machine's
// moods fall on both alike; then each once under callgrind.
void compare(const QString& label, const Program& program, const Program& bare, const Run& run, bool memory) {
    const int starts = std::max(1, qEnvironmentVariableIntValue("LORVENA_BENCH_STARTS"));
    const int n = qEnvironmentVariableIsSet("LORVENA_BENCH_STARTS") ? starts : 9;
    std::vector<double> ms[2], kib[2];
    Start last[2];
    for (int i = 0; i < n; ++i) {
        for (int which = 0; which < 2; ++which) {
            const std::optional<Start> s = startOnce(which == 0 ? program : bare, run);
            if (!s) {
                std::fprintf(stderr, "%s: no first paint\n", qPrintable((which == 0 ? program : bare).label));
                continue;
            }
            ms[which].push_back(s->ms);
            kib[which].push_back(s->kib);
            last[which] = *s;
        }
    }
    const std::optional<double> ins = instructions(program, run);
    const std::optional<double> bareIns = instructions(bare, run);
    if (ins && bareIns)
        row(label + QStringLiteral(", instructions to first paint"), mega(*ins),
            QStringLiteral("bare window, ") + mega(*bareIns), *ins / *bareIns);
    row(label + QStringLiteral(", wall to first paint (median of %1)").arg(n),
        QStringLiteral("%1 ms").arg(median(ms[0]), 0, 'f', 1),
        QStringLiteral("bare window, %1 ms").arg(median(ms[1]), 0, 'f', 1), median(ms[0]) / median(ms[1]));
    if (memory) {
        row(label + QStringLiteral(", memory at first paint (VmRSS)"),
            QStringLiteral("%1 MB").arg(median(kib[0]) / 1024, 0, 'f', 1),
            QStringLiteral("bare window, %1 MB").arg(median(kib[1]) / 1024, 0, 'f', 1),
            median(kib[0]) / median(kib[1]));
        row(label + QStringLiteral(", shared objects loaded"), QString::number(last[0].sharedObjects),
            QStringLiteral("bare window, %1").arg(last[1].sharedObjects),
            double(last[0].sharedObjects) / std::max(1, last[1].sharedObjects));
    }
}

// Saved clauses as the program writes them, with Czech letters.
QByteArray savedClauseLines(int count) {
    const QStringList given = {QStringLiteral("Jan"), QStringLiteral("Tomáš"), QStringLiteral("Jiří"),
                               QStringLiteral("Kateřina"), QStringLiteral("Šárka")};
    const QStringList surnames = {QStringLiteral("Novák"), QStringLiteral("Dvořáková"),
                                  QStringLiteral("Černý"), QStringLiteral("Růžička"),
                                  QStringLiteral("Šťastná")};
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 %2 %3, %4.%5.%6, České Budějovice|0|1|%7|Žižkova %3, Plzeň|0|%8\r\n")
                    .arg(given[i % 5], surnames[(i / 5) % 5])
                    .arg(i)
                    .arg(1 + i % 28)
                    .arg(1 + i % 12)
                    .arg(1930 + i % 78)
                    .arg(1 + i % 2)
                    .arg(100000000 + i);
    return AnsiText::encode(text);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file kept for a while, as a clerk's files are: its modification time an
// hour back, and its change time (which cannot be set) a few seconds back.
bool age(const QString& path) {
    QFile file(path);
    const bool done =
        file.open(QIODevice::ReadWrite) &&
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    QThread::msleep(2500);
    return done;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QTemporaryDir scratch;
    qputenv("APPDATA", QFile::encodeName(dir.path()));
    DataDir::ensureExists();
    SettingsStore store(DataDir::settingsFile());
    writeFirstStartValues(store);
    for (int i = 1; i <= 10; ++i) {
        store.WriteString(QStringLiteral("Knihy"), QStringLiteral("Kniha%1").arg(i),
                          QStringLiteral("K%1").arg(i));
        store.WriteString(QStringLiteral("Knihy"), QStringLiteral("cisloKniha%1").arg(i),
                          QString::number(100 + i));
    }
    // LORVENA_BENCH_PROGRAM: another build of the program (an earlier one, say).
    const QString other = qEnvironmentVariable("LORVENA_BENCH_PROGRAM");
    const Program program{QStringLiteral("lorvena"),
                          other.isEmpty() ? QStringLiteral(LORVENA_PROGRAM) : other};
    const Program bare{QStringLiteral("bare window"), QStringLiteral(LORVENA_BARE_WINDOW)};
    const Run run{dir.path(), scratch.path()};
    std::printf("platform: %s\n", qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                                      ? qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM"))
                                      : (qEnvironmentVariableIsSet("DISPLAY") ? "xcb" : "default"));
    std::printf("| What | Lorvena | Reference | Ratio |\n|---|---|---|---|\n");
    std::fflush(stdout);

    {
        std::vector<double> reads, writes;
        QElapsedTimer t;
        for (int i = 0; i < 200; ++i) {
            t.start();
            store.ReadString(QStringLiteral("Knihy"), QStringLiteral("cisloKniha7"), QStringLiteral("1"));
            reads.push_back(t.nsecsElapsed() / 1000.0);
            t.start();
            store.WriteString(QStringLiteral("Knihy"), QStringLiteral("cisloKniha7"), QString::number(i));
            writes.push_back(t.nsecsElapsed() / 1000.0);
        }
        row(QStringLiteral("settings ReadString after a write (%1-byte file), median")
                .arg(QFileInfo(store.path()).size()),
            QStringLiteral("%1 µs").arg(median(reads), 0, 'f', 1), QStringLiteral("–"), 0);
        row(QStringLiteral("settings WriteString (locked, durable replace), median"),
            QStringLiteral("%1 µs").arg(median(writes), 0, 'f', 1), QStringLiteral("–"), 0);
    }
    age(store.path());

    compare(QStringLiteral("normal start"), program, bare, run, true);
    // Not a target, but where the floor lies: the same bare window showing one
    // line of text pays for setting up the fonts, as every window with text does.
    const Program withText{QStringLiteral("bare window with text"), bare.path, {QStringLiteral("--text")}};
    compare(QStringLiteral("bare window with one line of text"), withText, bare, run, true);

    const QString clauses = DataDir::savedClausesFile();
    if (!writeFile(clauses, savedClauseLines(100000)) || !age(clauses))
        return 1;
    compare(QStringLiteral("start with 100 000 saved clauses"), program, bare, run, false);
    if (!writeFile(clauses, {}))
        return 1;

    // Notes kept by hand in a section of their own, up to a megabyte.
    QFile ini(store.path());
    if (!ini.open(QIODevice::ReadOnly))
        return 1;
    QString text = AnsiText::decode(ini.readAll()) + QStringLiteral("[Poznamky]\r\n");
    ini.close();
    for (int k = 0; text.size() < 1024 * 1024; ++k)
        text += QStringLiteral("Poznamka%1=Poznámka číslo %1 o žadateli, který přišel v úterý\r\n").arg(k);
    if (!writeFile(store.path(), AnsiText::encode(text)) || !age(store.path()))
        return 1;
    {
        std::vector<double> bigReads;
        QElapsedTimer t;
        for (int i = 0; i < 20; ++i) {
            t.start();
            store.ReadString(QStringLiteral("Knihy"), QStringLiteral("cisloKniha7"), QStringLiteral("1"));
            bigReads.push_back(t.nsecsElapsed() / 1000.0);
        }
        row(QStringLiteral("settings ReadString of a %1-byte file: first, then median")
                .arg(QFileInfo(store.path()).size()),
            QStringLiteral("%1 µs, %2 µs").arg(bigReads.front(), 0, 'f', 1).arg(median(bigReads), 0, 'f', 1),
            QStringLiteral("–"), 0);
    }
    compare(QStringLiteral("start with a 1 MB settings file"), program, bare, run, false);
    return 0;
}
