#pragma once

#include "popover_panel.h"

#include <functional>
#include <memory>

namespace benchloft {

class MarkdownService;

// "Saved Markdowns": the Markdown files as listed once when the popover is built, newest first.
// A click on an entry calls onSelect with the file's path, then onClose.
class PopoverMarkdownList : public PopoverPanel {
    Q_OBJECT
public:
    PopoverMarkdownList(std::function<void()> onClose, std::function<void(const QString&)> onSelect,
                        std::shared_ptr<MarkdownService> service, QWidget* parent = nullptr);

private:
    std::shared_ptr<MarkdownService> m_service;
};

} // namespace benchloft
