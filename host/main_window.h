#pragma once

#include <QMainWindow>

namespace benchloft {

// The one top-level window of benchLoft. Closing it ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace benchloft
