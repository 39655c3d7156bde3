#pragma once

#include "screens/page.h"

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace benchloft {

class CommandGroup;
class CommandService;
class PillButton;

// The Commands tab: the registry's groups as a scrolling column of cards, and a floating
// "New Group" button. Redraws its list of cards when the registry adds or removes a group (each
// card follows its own group). The registry, its groups and their sessions outlive the page; the
// board's groups are saved and restored by CommandBoardStore, not here.
class CommandsPage : public Page {
    Q_OBJECT
public:
    explicit CommandsPage(CommandService& registry, QWidget* parent = nullptr);

    void createNewGroup();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void safeAreaChanged() override;

private:
    void onGroupsChanged();

    CommandService& m_registry;
    QScrollArea* m_scroll;
    QVBoxLayout* m_cards;
    PillButton* m_newGroup;
};

} // namespace benchloft
