#include "app/benchloft.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("benchLoft"));
    // Closing the only window ends the process.
    QApplication::setQuitOnLastWindowClosed(true);
    benchloft::MainWindow window;
    window.show();
    benchloft::startBenchLoft(window);
    return application.exec();
}
