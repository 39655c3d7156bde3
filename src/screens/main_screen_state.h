#pragma once

namespace benchloft {

// What the main screen remembers: the selected tab (0 Home, 1 Canvas, 2 Commands, 3 Markdown).
// Which canvas and which Markdown document are open is the documents' business. Nothing of it
// outlives the run.
struct MainScreenState {
    enum Tab { Home = 0, Canvas = 1, Commands = 2, Markdown = 3 };

    int selectedTab = Home;

    bool operator==(const MainScreenState&) const = default;
};

} // namespace benchloft
