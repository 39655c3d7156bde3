// Starts the way the host does and quits right after the first frame of the main screen has been
// painted. bench_startup times this program from spawn to exit.
#include "app/benchloft.h"
#include "first_frame.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    benchloft::preloadFonts();
    QApplication application(argc, argv);
    benchloft::beginStartUp();
    FirstFrame firstFrame(QStringLiteral("mainScreen"));
    application.installEventFilter(&firstFrame);
    benchloft::MainWindow window;
    window.show();
    benchloft::startBenchLoft(window);
    return application.exec();
}
