#pragma once

#include <QWidget>

class QMainWindow;

namespace benchloft {

class AppContext;
class MainScreen;

// The application root: the frame every screen of benchLoft is shown in. Its home is the
// MainScreen, over the application context.
class BenchLoftApp : public QWidget {
    Q_OBJECT
public:
    explicit BenchLoftApp(AppContext& context, QWidget* parent = nullptr);

    MainScreen* mainScreen() const { return m_mainScreen; }
    // Shows the root in window and gives the main screen the window's menu bar.
    void installIn(QMainWindow& window);

private:
    MainScreen* m_mainScreen;
};

} // namespace benchloft
