#include "app/benchloft.h"
#include "main_window.h"

#include <QApplication>

#include <sys/resource.h>

namespace {

// Every running task holds a few descriptors; the usual soft limit (1024) is far below what the
// system allows, so take all of it. Task starts keep a reserve for the rest of the application.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    raiseDescriptorLimit();
    benchloft::preloadFonts();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("benchLoft"));
    // Names the installed desktop entry, so the desktop shows its icon and name for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("dev.benchloft.benchLoft"));
    // Closing the only window ends the process.
    QApplication::setQuitOnLastWindowClosed(true);
    benchloft::beginStartUp();
    benchloft::MainWindow window;
    // SIGTERM, SIGINT and SIGHUP close the window, which ends everything as a click on close does.
    benchloft::closeOnShutdownSignals(window);
    window.show();
    benchloft::startBenchLoft(window);
    return application.exec();
}
