/*
 * Paints one row of the menu and turns a choice into chosen(). A left-button release inside the
 * row chooses it, and so do Return, Enter or Space while it has the focus. The card decides what
 * choosing does. Red or grey/dark colours follow isDestructive.
 */
#include "context_menu_entry.h"

#include "theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace benchloft {

namespace {
constexpr int rowHeight = 40;
constexpr int iconSize = 18;
constexpr int gap = 12;
constexpr int sidePadding = 16;
} // namespace

ContextMenuEntry::ContextMenuEntry(const ContextMenuItem& item, QWidget* parent) : QWidget(parent), m_item(item)
{
    setObjectName(QStringLiteral("contextMenuEntry"));
    setFixedHeight(rowHeight);
    setFont(theme::font(14, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

QColor ContextMenuEntry::iconColor() const
{
    return m_item.isDestructive ? theme::destructive : theme::textGrey;
}

QColor ContextMenuEntry::labelColor() const
{
    return m_item.isDestructive ? theme::destructive : theme::textDark;
}

QSize ContextMenuEntry::sizeHint() const
{
    // Width = 16 + 18 + 12 + label + 16 + 8, so a 100-pixel label gives 170: the extra 8 goes
    // beyond the symmetric padding.
    return {sidePadding + iconSize + gap + fontMetrics().horizontalAdvance(m_item.label) + sidePadding + 8, rowHeight};
}

void ContextMenuEntry::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The same highlight marks hover and keyboard focus, so arrow-key movement through the card
    // shows the same way.
    if (underMouse() || hasFocus())
        painter.fillRect(rect(), theme::hoverOverlay);
    // The icon is centred vertically: in a 40-pixel row its top is at (40 - 18) / 2 = 11.
    const QRectF iconBox(sidePadding, (height() - iconSize) / 2.0, iconSize, iconSize);
    theme::paintIcon(painter, iconBox, m_item.icon, iconSize, iconColor());
    painter.setPen(labelColor());
    // The text runs from the icon's right edge plus the gap to 16 pixels short of the right edge;
    // in a 180-pixel row that is x 46, 118 wide.
    painter.drawText(QRectF(iconBox.right() + gap, 0, width() - iconBox.right() - gap - sidePadding, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_item.label);
}

void ContextMenuEntry::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // the press belongs to the entry, not to whatever lies behind the menu
}

void ContextMenuEntry::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row, after dragging off it, chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit chosen();
}

void ContextMenuEntry::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit chosen();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace benchloft
