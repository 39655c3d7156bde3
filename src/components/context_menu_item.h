#pragma once

#include <QString>

#include <functional>

namespace benchloft {

// One entry of a context action menu: its text, its icon glyph, the action run when it is chosen,
// and whether it destroys something (then it is drawn in red).
struct ContextMenuItem {
    QString label;
    char16_t icon = 0;
    std::function<void()> onTap;
    bool isDestructive = false;
};

} // namespace benchloft
