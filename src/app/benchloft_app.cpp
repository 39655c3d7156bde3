#include "benchloft_app.h"

#include "screens/main_screen.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace benchloft {

BenchLoftApp::BenchLoftApp(AppContext& context, QWidget* parent)
    : QWidget(parent), m_mainScreen(new MainScreen(context, this))
{
    setObjectName(QStringLiteral("benchLoftApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainScreen);
}

void BenchLoftApp::installIn(QMainWindow& window)
{
    window.setCentralWidget(this);
    // A new child of a shown window would otherwise appear only after a queued show.
    show();
    // The menu bar (the desktop's global one, or a hidden one whose menus open from the pill) is
    // made a moment after start-up, when the first frame is on screen: the shortcuts work without
    // it, and making one loads the style's standard icons from disk.
    constexpr int menuBarDelayMs = 250;
    QPointer<QMainWindow> target(&window);
    QTimer::singleShot(menuBarDelayMs, this, [this, target] {
        if (target)
            m_mainScreen->installMenus(target->menuBar());
    });
}

} // namespace benchloft
