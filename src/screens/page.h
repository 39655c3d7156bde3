#pragma once

#include "home_page_callbacks.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace benchloft {

class AppContext;
struct HomeMemory;

// The part of a page that the main screen's floating chrome covers: margins at the page's edges
// that content should stay clear of (a page may still scroll content under them), and the free
// stretch of the top band beside the chrome where a page may put a small control of its own (empty
// when there is no room). Page coordinates.
struct SafeArea {
    QMargins margins;
    QRect topBandFree;

    bool operator==(const SafeArea&) const = default;
};

// The zoom commands of the canvas menu.
enum class CanvasZoom { FitAll, FitSelection, ActualSize };

// What the main screen knows of the page of a tab: a view it may ask to show another canvas or
// document, or to recenter, and whose safe area it sets. A page that shows neither ignores them.
class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Show this saved canvas (none: a new, empty one); the canvas page only.
    virtual void openCanvas(std::optional<qint64> canvasId) { Q_UNUSED(canvasId); }
    // Show this Markdown file (none: a new "Untitled" document); the Markdown page only.
    virtual void openDocument(std::optional<QString> path) { Q_UNUSED(path); }
    // "Recenter"; the canvas page only.
    virtual void centerCanvas() {}
    // "Zoom to Fit", "Zoom to Selection", "Actual Size"; the canvas page only.
    virtual void zoomCanvas(CanvasZoom zoom) { Q_UNUSED(zoom); }

    const SafeArea& safeArea() const { return m_safeArea; }
    void setSafeArea(const SafeArea& area);

protected:
    // The safe area changed; pages lay out again.
    virtual void safeAreaChanged() {}

private:
    SafeArea m_safeArea;
};

// Everything a page may be built with: how to reach the screen, and the application context, from
// which each factory hands its page the parts it uses.
struct PageInputs {
    HomePageCallbacks homePageCallbacks;
    HomeMemory* homeMemory = nullptr;
    AppContext* context = nullptr;
};

using PageFactory = std::function<Page*(const PageInputs& inputs, QWidget* parent)>;
// One factory per tab: Home, Canvas, Commands, Markdown.
using PageFactories = std::array<PageFactory, 4>;

// The application's pages.
PageFactories defaultPageFactories();

} // namespace benchloft
