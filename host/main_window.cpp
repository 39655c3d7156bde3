/*
 * A frameless main window that moves, resizes and maximises itself and accepts dropped files. The
 * constructor installs `eventFilter` on the native window, so the filter sees mouse events before
 * any child widget does. Hovering uses `edgesAt` to choose a resize cursor. A left press hands a
 * resize to the window system near an edge; otherwise, when `startsWindowMove` allows it, the
 * press hands over a move. A left double-click on a movable spot toggles maximised. Drops are
 * reduced by `localPaths` and passed to `deliverDroppedFiles` with the drop point.
 */
#include "main_window.h"

#include "app/benchloft.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QWindow>

namespace benchloft {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("benchLoft"));
    // No system title bar: the content covers the whole window and draws its own controls.
    setWindowFlag(Qt::FramelessWindowHint);
    setAcceptDrops(true);
    resize(1280, 820);
    setMinimumSize(720, 480);
    // The controls are created as children of this window, so they are placed over its own
    // content.
    installWindowControls(*this);
    // Mouse events reach the window's QWindow before any child widget sees them, whether or not
    // the widget under the pointer tracks the mouse.
    winId();
    // `winId()` above creates the native window, which is what gives `windowHandle()` a non-null
    // value to install the filter on.
    windowHandle()->installEventFilter(this);
}

QStringList MainWindow::localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        // Non-local URLs are dropped silently; an empty or all-remote list yields an empty result.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag carrying only remote URLs is refused here, so no drop cursor appears for it.
    if (event->mimeData()->hasUrls() && !localPaths(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    // Enter has already filtered the drag, so moving over the window accepts it unconditionally.
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = localPaths(event->mimeData()->urls());
    // Paths are filtered again at drop time; nothing is delivered when none of them is local.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    deliverDroppedFiles(paths, event->position());
}

Qt::Edges MainWindow::edgesAt(const QPoint& position) const
{
    Qt::Edges edges;
    // A maximised or fullscreen window reports no edges, so a press there falls through to the
    // move path instead.
    if (isMaximized() || isFullScreen())
        return edges;
    // With `resizeBorder` 6 and a width of 1280, x < 6 is the left edge and x >= 1274 is the
    // right; a corner sets two edges.
    if (position.x() < resizeBorder)
        edges |= Qt::LeftEdge;
    if (position.x() >= width() - resizeBorder)
        edges |= Qt::RightEdge;
    if (position.y() < resizeBorder)
        edges |= Qt::TopEdge;
    if (position.y() >= height() - resizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool MainWindow::startsWindowMove(const QPoint& position) const
{
    // Only the top 72 pixels (`dragBand`) can start a move.
    if (position.y() >= dragBand)
        return false;
    // Only empty surfaces move the window; anything that takes the press keeps it.
    for (QWidget* widget = childAt(position); widget && widget != this; widget = widget->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractScrollArea*>(widget) ||
            qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
            qobject_cast<QComboBox*>(widget) || qobject_cast<QTabBar*>(widget) ||
            qobject_cast<QAbstractSlider*>(widget) || widget->focusPolicy() & Qt::ClickFocus)
            return false;
    }
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // While a button is held, the cursor is left alone, so it keeps its shape during a drag.
        if (mouse->buttons() != Qt::NoButton)
            break;
        const Qt::Edges edges = edgesAt(mouse->position().toPoint());
        // Example: (2, 3) sets both `LeftEdge` and `TopEdge`, which gives the diagonal cursor.
        if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
            windowHandle()->setCursor(Qt::SizeFDiagCursor);
        else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
            windowHandle()->setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            windowHandle()->setCursor(Qt::SizeHorCursor);
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            windowHandle()->setCursor(Qt::SizeVerCursor);
        else
            windowHandle()->unsetCursor();
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const QPoint position = mouse->position().toPoint();
        // Edges win over moving, so a press within 6 pixels of the top resizes even inside the
        // drag band.
        if (const Qt::Edges edges = edgesAt(position)) {
            // The event is consumed only if the window system accepts the resize; otherwise it
            // continues to the widgets.
            if (windowHandle()->startSystemResize(edges))
                return true;
        } else if (startsWindowMove(position) && windowHandle()->startSystemMove()) {
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && startsWindowMove(mouse->position().toPoint())) {
            // The double-click uses the same test as moving, so double-clicking a button does not
            // maximise.
            isMaximized() ? showNormal() : showMaximized();
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Anything not consumed continues through normal delivery.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace benchloft
