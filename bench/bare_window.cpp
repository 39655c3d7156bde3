// The yardstick for bench_startup: a bare Qt window of the same size that quits right after its
// first painted frame. Links Qt Widgets only.
#include "first_frame.h"

#include <QApplication>
#include <QMainWindow>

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
