// Time from "TISK" to the job handed to the print system.
//   bench_print [pdf-output-folder [LEGALIZACE|ZÁMĚR|SCHVÁLENÍ]]
// Prints one and twelve copy-verification clauses to the default printer (a
// CUPS queue) and twelve to a PDF file, next to an empty job on the same
// printer. Leaves sheet-12.pdf in the folder for a look. Where valgrind is
// installed (and LORVENA_BENCH_CALLGRIND is not 0) the instructions of a
// 12-label TISK and of an empty job are counted too: the bench starts itself
// under callgrind, collecting only inside lorvenaBenchTisk or
// lorvenaBenchEmptyJob, after one print outside them.
#include "UiSupport.h"
#include "app/Windows.h"
#include "app/book/book.h"
#include "app/main/main.h"
#include "app/printer/PrintJob.h"
#include "app/widgets/PositionPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void row(const QString& what, const QString& now, const QString& reference, double ratio) {
    std::printf("| %s | %s | %s | %s |\n", qPrintable(what), qPrintable(now), qPrintable(reference),
                ratio > 0 ? qPrintable(QStringLiteral("%1 ×").arg(ratio, 0, 'f', 2)) : "–");
    std::fflush(stdout);
}

QString ms(double v) {
    return QStringLiteral("%1 ms").arg(v, 0, 'f', 1);
}

void mark(TForm1& f, int labels) {
    f.Button4Click();
    for (int n = 1; n <= labels; ++n)
        panel(f, n)->setMarked(true);
}

double timePrint(TForm1& f, int labels) {
    mark(f, labels);
    QElapsedTimer t;
    t.start();
    f.Button1Click();
    return t.nsecsElapsed() / 1e6;
}

void emptyJob(QPrinter& printer) {
    PrintJob job(printer, 600);
    job.finish();
}

} // namespace

// The functions callgrind counts in (by these names).
extern "C" __attribute__((noinline)) void lorvenaBenchTisk(TForm1& f) {
    f.Button1Click();
}

extern "C" __attribute__((noinline)) void lorvenaBenchEmptyJob(QPrinter& printer) {
    emptyJob(printer);
}

namespace {

constexpr int kCountedRuns = 3;

// Instructions per call of one of the functions above, from a start of this
// bench under callgrind.
std::optional<double> counted(const char* what, const char* function) {
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty() || qEnvironmentVariable("LORVENA_BENCH_CALLGRIND") == u"0")
        return std::nullopt;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LORVENA_BENCH_PRINT_COUNT"), QString::fromLatin1(what));
    p.setProcessEnvironment(env);
    p.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + out,
                       QStringLiteral("--toggle-collect=") + QString::fromLatin1(function),
                       QCoreApplication::applicationFilePath()});
    if (!p.waitForFinished(900000) || p.exitCode() != 0)
        return std::nullopt;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / kCountedRuns;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setUpApplication();
    QTemporaryDir dir;
    // LORVENA_BENCH_APPDATA keeps a data directory of one's own (with a logo, say).
    const QByteArray own = qgetenv("LORVENA_BENCH_APPDATA");
    qputenv("APPDATA", own.isEmpty() ? QFile::encodeName(dir.path()) : own);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path();
    auto f = createWindows();
    // The book-label window would wait for the clerk; close it at once.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (f->Form5->isVisible())
            f->Form5->reject();
    });
    closer.start(0);

    const QString kind = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("VIDIMACE");
    for (int i = 0; i < child<QTabBar>(f, "TabControl1")->count(); ++i)
        if (child<QTabBar>(f, "TabControl1")->tabText(i) == kind)
            child<QTabBar>(f, "TabControl1")->setCurrentIndex(i);
    child<QComboBox>(f, "ComboBox14")->setEditText(QStringLiteral("Tomáš Dvořák, 07.03.1985, Brno"));
    child<QLineEdit>(f, "Edit3")->setText(QStringLiteral("Husova 1234/5, Brno-střed, 602 00 Brno"));
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("205123456"));
    child<QComboBox>(f, "ComboBox6")->setCurrentIndex(1);
    child<QLineEdit>(f, "Edit2")->setText(QStringLiteral("12/2019"));
    child<QLineEdit>(f, "Edit5")->setText(QStringLiteral("ZO/5/2019"));
    child<QLineEdit>(f, "Edit6")->setText(QStringLiteral("ZO/7/2019"));
    const bool cups = kind == u"VIDIMACE" && !QPrinterInfo::availablePrinterNames().isEmpty();
    // Under callgrind: one print outside the counted function, then the counted ones.
    const QString count = qEnvironmentVariable("LORVENA_BENCH_PRINT_COUNT");
    if (!count.isEmpty()) {
        for (int i = 0; i <= kCountedRuns; ++i) {
            if (count == u"empty") {
                if (i == 0)
                    emptyJob(f->printer());
                else
                    lorvenaBenchEmptyJob(f->printer());
            } else {
                mark(*f, 12);
                if (i == 0)
                    f->Button1Click();
                else
                    lorvenaBenchTisk(*f);
            }
        }
        return 0;
    }
    const int runs = 9;
    std::printf("| What | Lorvena | Reference | Ratio |\n|---|---|---|---|\n");
    if (cups) {
        std::vector<double> empty, one, twelve;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            emptyJob(f->printer());
            empty.push_back(t.nsecsElapsed() / 1e6);
            one.push_back(timePrint(*f, 1));
            twelve.push_back(timePrint(*f, 12));
        }
        const QString queue = f->printer().printerName();
        row(QStringLiteral("TISK of 12 labels until CUPS (%1) has the job (median of %2)")
                .arg(queue)
                .arg(runs),
            ms(median(twelve)), QStringLiteral("empty job, ") + ms(median(empty)),
            median(twelve) / median(empty));
        row(QStringLiteral("TISK of 1 label until CUPS (%1) has the job (median of %2)").arg(queue).arg(runs),
            ms(median(one)), QStringLiteral("empty job, ") + ms(median(empty)), median(one) / median(empty));
        const std::optional<double> twelveIns = counted("twelve", "lorvenaBenchTisk");
        const std::optional<double> emptyIns = counted("empty", "lorvenaBenchEmptyJob");
        if (twelveIns && emptyIns)
            row(QStringLiteral("TISK of 12 labels until CUPS (%1) has the job, instructions").arg(queue),
                QStringLiteral("%1 M").arg(*twelveIns / 1e6, 0, 'f', 1),
                QStringLiteral("empty job, %1 M").arg(*emptyIns / 1e6, 0, 'f', 1), *twelveIns / *emptyIns);
    } else {
        row(QStringLiteral("TISK until CUPS has the job"), QStringLiteral("no printer in the system"),
            QStringLiteral("–"), 0);
    }
    std::vector<double> pdf;
    f->printer().setOutputFormat(QPrinter::PdfFormat);
    for (int i = 0; i < runs; ++i) {
        f->printer().setOutputFileName(out + QStringLiteral("/sheet-12.pdf"));
        pdf.push_back(timePrint(*f, 12));
    }
    row(QStringLiteral("TISK of 12 labels to a PDF file (median of %1)").arg(runs), ms(median(pdf)),
        QStringLiteral("–"), 0);
    std::fprintf(stderr, "the sheet: %s\n", qPrintable(out + QStringLiteral("/sheet-12.pdf")));
    return 0;
}
