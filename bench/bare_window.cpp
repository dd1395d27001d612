// The reference for the start of the program: a program that links only Qt
// Widgets and shows one empty window of the main window's size. With --text
// the window shows one line of text, which sets up the fonts (fontconfig's
// configuration and the font list) as any window that shows text must.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(371, 662);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("Ověřovací kniha"), &w))->move(16, 16);
    w.show();
    return app.exec();
}
