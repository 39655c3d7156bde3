#include "benchloft_app.h"

#include "screens/main_screen.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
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
    // made after the first frame: the shortcuts work without it.
    QPointer<QMainWindow> target(&window);
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (target)
                m_mainScreen->installMenus(target->menuBar());
        },
        Qt::QueuedConnection);
}

} // namespace benchloft
