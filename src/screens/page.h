#pragma once

#include "home_page_callbacks.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace benchloft {

class CanvasPageHandle;

// What the main screen knows of the page of a tab: a widget that may be handed another canvas or
// document while it is shown. A page that shows neither ignores both.
class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The screen now remembers another canvas; the canvas page loads it in place when it differs
    // from the one shown.
    virtual void setCanvasId(std::optional<qint64> canvasId) { Q_UNUSED(canvasId); }
    // Likewise for the Markdown page and its document.
    virtual void setMarkdownPath(std::optional<QString> path) { Q_UNUSED(path); }
};

// Everything a page may be built with: what the screen remembers and how to reach the screen.
struct PageInputs {
    HomePageCallbacks homePageCallbacks;
    CanvasPageHandle* canvasPageHandle = nullptr; // the canvas page attaches itself for Recenter
    std::optional<qint64> canvasId;
    std::optional<QString> markdownPath;
};

using PageFactory = std::function<Page*(const PageInputs& inputs, QWidget* parent)>;
// One factory per tab: Home, Canvas, Commands, Markdown.
using PageFactories = std::array<PageFactory, 4>;

// The application's pages.
PageFactories defaultPageFactories();

} // namespace benchloft
