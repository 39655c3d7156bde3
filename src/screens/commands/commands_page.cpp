/*
 * Shows the registry's command groups as a scrolling column of cards, with a floating "New Group"
 * button placed over the scroll area. Whenever the registry emits changed, every card is discarded
 * and one card per group is created again, in registry order. The cards sit above a trailing
 * stretch that keeps them at the top. The New Group bubble creates a group from a trimmed,
 * non-empty name and a millisecond-timestamp id. The button's position is set by hand in
 * resizeEvent instead of by a layout.
 */
#include "commands_page.h"

#include "command_group_card.h"
#include "components/accessibility.h"
#include "components/bubble_dialog.h"
#include "components/pill_button.h"
#include "components/theme.h"
#include "core/error.h"
#include "screens/command_group_actions.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_task.h"

#include <QDateTime>
#include <QScrollArea>
#include <QVBoxLayout>

namespace benchloft {

namespace {

constexpr int edgeMargin = 24; // the floating button's distance from the page's edges
constexpr int topGap = 30;     // between the chrome at the top and the first card

} // namespace

CommandsPage::CommandsPage(CommandService& registry, QWidget* parent) : Page(parent), m_registry(registry)
{
    setObjectName(QStringLiteral("commandsPage"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("groupList"));
    setAccessibleRole(m_scroll, QAccessible::List);
    m_scroll->setAccessibleName(tr("Command groups"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and list do not fill their background, so the page's own background shows
    // behind the cards.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    m_cards = new QVBoxLayout(list);
    // The 96-pixel bottom margin leaves room below the last card, where the floating button sits
    // in the bottom-right corner.
    m_cards->setContentsMargins(32, topGap, 32, 96);
    m_cards->setSpacing(24);
    // The stretch is the last item; cards are inserted before it, so they stay packed at the top.
    m_cards->addStretch(1);
    m_scroll->setWidget(list);

    m_newGroup = new PillButton(theme::glyph::add, tr("New Group"), this);
    m_newGroup->setObjectName(QStringLiteral("newGroupButton"));
    m_newGroup->setFill(theme::seed);
    m_newGroup->setForeground(theme::white);
    m_newGroup->setHoverFill(theme::hoverOnFill);
    m_newGroup->setLabelFont(theme::font(15, QFont::Bold));
    m_newGroup->setPadding(20, 48);
    theme::addShadow(m_newGroup, 16, 4, 50);
    connect(m_newGroup, &QAbstractButton::clicked, this,
            [this] { runLoggingErrors("Error creating a group: ", [this] { createNewGroup(); }); });

    // A registry change rebuilds the whole column; changes within a group are followed by that
    // group's card.
    connect(&m_registry, &CommandService::changed, this, &CommandsPage::onGroupsChanged);
    onGroupsChanged();
}

void CommandsPage::onGroupsChanged()
{
    // Cards go later: the change may come from inside one of them (its menu's "Delete Group").
    for (CommandGroupCard* card : m_scroll->widget()->findChildren<CommandGroupCard*>(Qt::FindDirectChildrenOnly)) {
        m_cards->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    // One opener is shared by all cards and opens the terminal viewer over the page.
    const CommandGroupCard::TerminalOpener openTerminal = [this](const CommandGroup& group,
                                                                 const std::shared_ptr<CommandTask>& task) {
        command_group_actions::openTerminal(this, group, task);
    };
    // Insert positions count from 0, so with three groups the cards take indices 0, 1 and 2 and
    // the stretch moves to 3.
    int position = 0;
    for (const std::shared_ptr<CommandGroup>& group : m_registry.groups())
        m_cards->insertWidget(position++, new CommandGroupCard(group, openTerminal, m_scroll->widget()));
}

void CommandsPage::createNewGroup()
{
    // A speech bubble above the New Group button, its tail pointing at it.
    BubbleDialog::open(this, {tr("New Command Group"), QString(), tr("e.g. My App Servers"), tr("Create"), theme::seed},
                       [registry = &m_registry](const QString& text) {
                           const QString name = text.trimmed();
                           if (name.isEmpty())
                               return;
                           // The id is the current time in milliseconds as text.
                           registry->addGroup(std::make_shared<CommandGroup>(
                               QString::number(QDateTime::currentMSecsSinceEpoch()), name));
                       });
}

void CommandsPage::safeAreaChanged()
{
    // The top margin follows the chrome; e.g. a safe-area top of 40 gives 70 pixels above the
    // first card.
    m_cards->setContentsMargins(32, safeArea().margins.top() + topGap, 32, 96);
}

void CommandsPage::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    // The scroll area fills the page, and the button, which is in no layout, is placed over it.
    m_scroll->setGeometry(rect());
    const QSize button = m_newGroup->sizeHint();
    // The button sits at its size hint 24 pixels from the right and bottom; e.g. an 800x600 page
    // and a 150x48 button give x 626, y 528.
    m_newGroup->setGeometry(width() - edgeMargin - button.width(), height() - edgeMargin - button.height(),
                            button.width(), button.height());
    // Raising keeps the button above the scroll area, its sibling under the page.
    m_newGroup->raise();
}

} // namespace benchloft
