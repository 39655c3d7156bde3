#include "main_window.h"

namespace benchloft {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    resize(1280, 820);
    setMinimumSize(720, 480);
}

} // namespace benchloft
