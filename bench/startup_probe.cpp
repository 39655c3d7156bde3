// Starts the way the host does and quits right after the first frame of the main screen has been
// painted. bench_startup times this program from spawn to exit.
#include "app/startup.h"
#include "main_window.h"

#include <QApplication>
#include <QTimer>

namespace {

// Quits once the main screen has been painted.
class FirstFrame : public QObject {
public:
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("mainScreen")) {
            m_done = true;
            // Queued, so the paint itself completes first.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    FirstFrame firstFrame;
    application.installEventFilter(&firstFrame);
    benchloft::MainWindow window;
    window.show();
    benchloft::startBenchLoft(window);
    return application.exec();
}
