// The reference for the start of the program: a program that links only Qt
// Widgets and shows one empty window of the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(371, 662);
    w.show();
    return app.exec();
}
