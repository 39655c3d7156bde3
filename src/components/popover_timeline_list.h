#pragma once

#include "popover_panel.h"

#include <functional>

namespace benchloft {

class AppDatabase;

// "Saved Canvases": every saved canvas, most recently updated first, following the database live
// while open. A click on an entry calls onSelect with the canvas id, then onClose.
class PopoverTimelineList : public PopoverPanel {
    Q_OBJECT
public:
    PopoverTimelineList(std::function<void()> onClose, std::function<void(qint64)> onSelect, AppDatabase& database,
                        QWidget* parent = nullptr);
};

} // namespace benchloft
