// Reads one file over and over, as a virus scanner or a backup tool does,
// until a stop file appears or a minute has passed; then prints how many
// reads found the file. tst_durable writes the file meanwhile.
//   read_loop FILE STOPFILE
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: read_loop FILE STOPFILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString stop = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer timer;
    timer.start();
    long reads = 0;
    bool announced = false;
    while (!QFile::exists(stop) && timer.elapsed() < 60000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // Held open for the read, as a reader that scans the whole file does.
            if (!file.readAll().isEmpty())
                ++reads;
            file.close();
        }
        if (reads > 0 && !announced) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            announced = true;
        }
    }
    std::printf("%ld\n", reads);
    return 0;
}
