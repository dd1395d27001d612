/*
 * Starts the program: creates the windows, shows the main one and runs the event loop.
 */
#include "app/Windows.h"
#include "app/main/main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto mainWindow = createWindows();
    mainWindow->show();
    return app.exec();
}
