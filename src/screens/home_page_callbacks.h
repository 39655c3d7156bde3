#pragma once

#include <QString>

#include <functional>

namespace benchloft {

// What the home page may ask of the main screen; each call changes what is remembered and which
// tab is shown in one step.
struct HomePageCallbacks {
    std::function<void()> onNewCanvas;
    std::function<void()> onNewDocument;
    std::function<void()> onOpenCommands;
    std::function<void(const QString& canvasId)> onOpenCanvas;
    std::function<void(const QString& path)> onOpenMarkdown;
};

} // namespace benchloft
