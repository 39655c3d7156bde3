#pragma once

#include <QString>

#include <optional>

namespace benchloft {

// What the main screen remembers: the selected tab (0 Home, 1 Canvas, 2 Commands, 3 Markdown)
// and the canvas and Markdown document the Canvas and Markdown pages are to show. Nothing of it
// outlives the run.
struct MainScreenState {
    enum Tab { Home = 0, Canvas = 1, Commands = 2, Markdown = 3 };

    int selectedTab = Home;
    std::optional<qint64> canvasId;
    std::optional<QString> markdownPath;

    bool operator==(const MainScreenState&) const = default;
};

} // namespace benchloft
