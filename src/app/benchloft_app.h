#pragma once

#include <QWidget>

namespace benchloft {

// The application root: the frame every screen of benchLoft is shown in.
class BenchLoftApp : public QWidget {
    Q_OBJECT
public:
    explicit BenchLoftApp(QWidget* parent = nullptr);
};

} // namespace benchloft
