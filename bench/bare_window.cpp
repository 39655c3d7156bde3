// The yardstick for bench_startup: a bare Qt window of the same size that quits right after its
// first painted frame. Links Qt Widgets only.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

namespace {

class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            m_done = true;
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
    QMainWindow window;
    window.resize(1280, 820);
    window.show();
    return application.exec();
}
