/*
 * Builds the terminal viewer dialog: a header with the command icon, the task name, a menu button
 * and a close button, then a divider, the find bar, and a stack that switches between the rounded
 * terminal view and a read-only stretch of the log. The find bar's signals pick the stack page:
 * terminalWanted shows the terminal, and logStretchWanted fills the text edit, selects the matched
 * line and shows that page. open() sizes the modal from the window, puts it in a centred overlay,
 * and installs the modal as an event filter on that overlay so it re-sizes itself whenever the
 * overlay does. Dismissing goes through the parent overlay, and the menu lists the host window's
 * Control+Shift shortcuts, so both depend on the modal sitting inside an overlay.
 */
#include "terminal_modal.h"

#include "elided_label.h"
#include "modal_overlay.h"
#include "pill_button.h"
#include "services/commands/command_session.h"
#include "services/terminal/terminal_screen.h"
#include "terminal_find_bar.h"
#include "terminal_view.h"
#include "theme.h"
#include "themed_menu.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace benchloft {

namespace {

constexpr int dialogRadius = 16;
constexpr int areaRadius = 8;

// The terminal area: the view clipped to rounded corners.
class TerminalArea : public QWidget {
public:
    // The view is reparented into the area, so it moves and clips with it; no layout places it,
    // resizeEvent does.
    TerminalArea(TerminalView* view, QWidget* parent) : QWidget(parent), m_view(view) { m_view->setParent(this); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_view->setGeometry(rect());
        // The mask depends on the size, so it is rebuilt on every resize. A region mask is made of
        // whole pixels, so the rounded corners are stepped, not antialiased.
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), areaRadius, areaRadius);
        m_view->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    }

private:
    TerminalView* m_view;
};

} // namespace

TerminalModal::TerminalModal(CommandSession& session, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("terminalModal"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setFont(theme::iconFont(20));
    icon->setText(QString(QChar(theme::glyph::command)));
    theme::setTextColor(icon, theme::terminalIcon);
    auto* title = new ElidedLabel(session.taskName(), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(theme::font(16, QFont::Bold));
    title->setTextFormat(Qt::PlainText);
    theme::setTextColor(title, theme::white);
    auto* close = new PillButton(theme::glyph::close, QString(), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setForeground(theme::white);
    close->setHoverFill(theme::hoverOnFill);
    close->setPadding(6, 36);
    close->setToolTip(tr("Close"));
    auto* more = new PillButton(theme::glyph::menu, QString(), this);
    more->setObjectName(QStringLiteral("menuButton"));
    more->setForeground(theme::white);
    more->setHoverFill(theme::hoverOnFill);
    more->setPadding(6, 36);
    more->setToolTip(tr("Terminal menu"));
    more->setAccessibleName(tr("Terminal menu"));
    close->setAccessibleName(tr("Close"));
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(more);
    header->addWidget(close);
    column->addLayout(header);
    column->addSpacing(10);

    QWidget* divider = theme::dividerLine(this, theme::terminalDivider);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(8);

    // The view is created without a parent; TerminalArea takes it below, which also puts it inside
    // the stack.
    m_view = new TerminalView(session.terminal());
    m_view->setAccessibleName(tr("Terminal of %1").arg(session.taskName()));
    // The find bar gets the view so it can highlight and scroll there, and the log path so it can
    // search past the history.
    m_findBar = new TerminalFindBar(session.terminal(), m_view, session.logFilePath(), this);
    column->addWidget(m_findBar);
    m_logStretch = new QPlainTextEdit(this);
    m_logStretch->setObjectName(QStringLiteral("logStretch"));
    m_logStretch->setAccessibleName(tr("Log around the match"));
    m_logStretch->setReadOnly(true);
    m_logStretch->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_logStretch->setFont(TerminalView::terminalFont());
    m_logStretch->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_logStretch->palette();
    palette.setColor(QPalette::Base, QColor::fromRgba(TerminalScreen::defaultBackground));
    palette.setColor(QPalette::Text, QColor::fromRgba(TerminalScreen::defaultForeground));
    m_logStretch->setPalette(palette);
    // Page order matters: index 0 is the terminal area and index 1 is the log stretch. The two
    // connections below switch pages by these indexes.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(new TerminalArea(m_view, this));
    m_stack->addWidget(m_logStretch);
    column->addWidget(m_stack, 1);
    connect(m_findBar, &TerminalFindBar::terminalWanted, this, [this] { m_stack->setCurrentIndex(0); });
    connect(m_findBar, &TerminalFindBar::logStretchWanted, this,
            [this](const QString& text, qint64 first, qint64 line) {
                m_logStretch->setPlainText(text);
                // The matched line selected, so it shows highlighted and in view.
                QTextCursor cursor(m_logStretch->document()->findBlockByNumber(int(line - first)));
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                m_logStretch->setTextCursor(cursor);
                m_logStretch->centerCursor();
                m_stack->setCurrentIndex(1);
            });
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    // The shortcut fires only while focus is in the modal or its children, so other parts of the
    // window keep their own Control+Shift+F.
    findKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(findKey, &QShortcut::activated, m_findBar, &TerminalFindBar::open);

    connect(close, &QAbstractButton::clicked, this, &TerminalModal::dismiss);
    // Escape belongs to the program; the viewer closes by its button, the barrier or this.
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), this);
    closeKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closeKey, &QShortcut::activated, this, &TerminalModal::dismiss);
    connect(more, &QAbstractButton::clicked, this, [this, more] {
        QMenu* menu = shortcutMenu();
        // A fresh menu is made on each click with the modal as parent; deleting it on close keeps
        // old menus from piling up.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
}

ModalOverlay* TerminalModal::open(QWidget* anchor, CommandSession& session)
{
    auto* modal = new TerminalModal(session);
    // The size comes from the anchor's top-level window, not from the anchor itself.
    modal->setFixedSize(sizeFor(anchor->window()->size()));
    ModalOverlay* overlay =
        ModalOverlay::open(anchor, modal, ModalOverlay::Placement::Center, {}, ModalOverlay::Backdrop::DarkBarrier);
    // The overlay is resized with the window before it centres its content.
    overlay->installEventFilter(modal);
    // A viewer is opened to type into.
    modal->m_view->setFocus(Qt::OtherFocusReason);
    return overlay;
}

// For example, a 1000 × 700 window gives width clamp(968, 160, 800) = 800 and height clamp(556,
// 160, 600) = 556. A 300 × 250 window gives 268 × 160, because the height is held at the 160
// minimum.
QSize TerminalModal::sizeFor(const QSize& window)
{
    // Centred, it keeps clear of the window's own controls at the top-right (about 64 pixels
    // high), which stay above every overlay, so its close button is never under them.
    constexpr int sideMargin = 16, topMargin = 72, smallest = 160;
    return QSize(std::clamp(window.width() - 2 * sideMargin, smallest, preferredSize.width()),
                 std::clamp(window.height() - 2 * topMargin, smallest, preferredSize.height()));
}

bool TerminalModal::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the parent widget count. That is the overlay the filter was installed on in
    // open(), and dismiss() also expects the parent to be that overlay.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setFixedSize(sizeFor(parentWidget()->size()));
    return QWidget::eventFilter(watched, event);
}

void TerminalModal::dismiss()
{
    // Outside an overlay, for example a modal built on its own, dismissing does nothing.
    if (auto* overlay = qobject_cast<ModalOverlay*>(parentWidget()))
        overlay->dismiss();
}

QMenu* TerminalModal::shortcutMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("terminalMenu"));
    styleAsThemedMenu(menu);
    // Each action's triggered signal is connected with the menu as context, so the connection ends
    // when the menu is deleted.
    auto add = [menu](const QString& text, const QKeySequence& keys, auto run) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys); // shown, not bound: the view and the window handle the keys
        action->setShortcutVisibleInContextMenu(true);
        QObject::connect(action, &QAction::triggered, menu, run);
    };
    add(tr("Copy"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { m_view->copySelection(); });
    add(tr("Paste"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), [this] { m_view->pasteClipboard(); });
    add(tr("Find…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { m_findBar->open(); });
    add(tr("Previous Command"), QKeySequence(Qt::SHIFT | Qt::Key_Up), [this] { m_view->jumpToPrompt(-1); });
    add(tr("Next Command"), QKeySequence(Qt::SHIFT | Qt::Key_Down), [this] { m_view->jumpToPrompt(1); });
    add(tr("Close Terminal"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), [this] { dismiss(); });
    // The window's own shortcuts, in the Control+Shift form that reaches them from here.
    bool separated = false;
    // The host is the overlay's parent, and its window's actions are searched. With no overlay, or
    // an overlay without a parent, no window shortcuts are listed.
    const QWidget* host = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    for (QAction* action : host ? host->window()->findChildren<QAction*>() : QList<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            // Only single-chord sequences with exactly Control+Shift qualify.
            // TerminalView::wantsKey lets those through to shortcuts, except C, V and Q.
            if (keys.count() != 1 || keys[0].keyboardModifiers() != (Qt::ControlModifier | Qt::ShiftModifier))
                continue;
            // std::exchange returns the old flag, so a single separator goes in, before the first
            // window entry only.
            if (!std::exchange(separated, true))
                menu->addSeparator();
            // A guarded pointer, so an action deleted while the menu is open is skipped instead of
            // triggered.
            QPointer<QAction> target = action;
            add(action->text(), keys, [target] {
                if (target)
                    target->trigger();
            });
            // One entry per action: the first qualifying sequence is listed and any others are
            // not.
            break;
        }
    }
    return menu;
}

void TerminalModal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The terminal's default background fills the rounded dialog, so the gaps around the area's
    // rounded corners match the terminal.
    theme::fillRoundedRect(painter, rect(), dialogRadius, QColor::fromRgba(TerminalScreen::defaultBackground));
}

} // namespace benchloft
