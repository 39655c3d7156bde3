#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace benchloft {

// The main screen's lasting handle on the canvas page: the page attaches itself when it is built,
// and the handle reaches it only while that page exists.
class CanvasPageHandle {
public:
    void attach(QObject* page, std::function<void()> centerCanvas);
    // Calls the live page's centerCanvas; false when no canvas page is shown.
    bool centerCanvas();

private:
    QPointer<QObject> m_page;
    std::function<void()> m_centerCanvas;
};

} // namespace benchloft
