// Loaded into a program with LD_PRELOAD by bench_startup: at the first paint
// of a top-level window it writes the time since the start the bench gave,
// the resident memory and the number of loaded shared objects, then ends the
// process at once (under valgrind, the instruction count stops there too).
//   LORVENA_FIRST_PAINT_START  CLOCK_MONOTONIC nanoseconds before the start
//   LORVENA_FIRST_PAINT_OUT    the file the figures are appended to
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <link.h>
#include <unistd.h>

namespace {

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

long long residentKiB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::atoll(line + 6);
    std::fclose(status);
    return kib;
}

int sharedObjects() {
    int count = 0;
    dl_iterate_phdr([](dl_phdr_info*, size_t, void* n) { return ++*static_cast<int*>(n), 0; }, &count);
    return count;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            m_seen = true;
            const QByteArray name = watched->metaObject()->className();
            // After the window and its children are painted and flushed.
            QTimer::singleShot(0, [name] { report(name); });
        }
        return false;
    }

private:
    static void report(const QByteArray& window) {
        const long long end = monotonicNs();
        const long long start = qEnvironmentVariable("LORVENA_FIRST_PAINT_START").toLongLong();
        const QByteArray out = qgetenv("LORVENA_FIRST_PAINT_OUT");
        if (FILE* f = std::fopen(out.constData(), "a")) {
            std::fprintf(f, "%.3f %lld %d %s\n", double(end - start) / 1e6, residentKiB(), sharedObjects(),
                         window.constData());
            std::fclose(f);
        }
        _exit(0);
    }

    bool m_seen = false;
};

void install() {
    if (qEnvironmentVariableIsSet("LORVENA_FIRST_PAINT_OUT"))
        QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
