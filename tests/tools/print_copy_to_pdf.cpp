// Prints one copy verification through the program's own main window into a
// PDF file, with the values of a first start, as a clerk who marks the first
// label and presses print. The installer's end-to-end run compares the words
// of the Windows and the Linux build's PDFs.
//   print_copy_to_pdf OUT.pdf      (APPDATA names the data folder)
#include "UiSupport.h"

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: print_copy_to_pdf OUT.pdf\n");
        return 2;
    }
    const QString pdf = QString::fromLocal8Bit(argv[1]);
    QFile::remove(pdf);
    auto f = createWindows();
    printToPdf(*f, pdf);
    BookWindowCloser closer(*f);
    MessageBoxAnswerer answerer;
    mark(*f, {1});
    QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
    for (const QString& text : answerer.texts)
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    if (!QFile::exists(pdf)) {
        std::fprintf(stderr, "no PDF was written\n");
        return 1;
    }
    return 0;
}
