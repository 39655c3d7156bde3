#include "command_node_item.h"

#include "components/theme.h"
#include "core/error.h"
#include "services/commands/command_group.h"
#include "services/commands/command_task.h"

#include <QPainter>

namespace benchloft {

namespace {

const QColor rowFill{0xF6, 0xF8, 0xFA};

} // namespace

CommandNodeItem::CommandNodeItem(std::shared_ptr<CanvasCommandModel> model,
                                 std::shared_ptr<const NodeCallbacks> callbacks)
    : CanvasNodeItem(std::move(model), std::move(callbacks))
{
}

QRectF CommandNodeItem::deleteButtonRect() const
{
    const QRectF card = cardRect();
    return QRectF(card.right() - 40, card.top() + 8, 28, 28);
}

bool CommandNodeItem::pressControl(QPointF local)
{
    if (!deleteButtonRect().contains(local))
        return false;
    runLoggingErrors("Error deleting command group: ", [this] { reportDelete(); });
    return true;
}

bool CommandNodeItem::resizeStep(canvas_geometry::Corner corner, double dx, double dy)
{
    return applyFrame(canvas_geometry::resizeNote({m_model->position, m_model->size}, corner, dx, dy));
}

void CommandNodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!paintCard(painter, headerHeight, theme::command))
        return;
    const QRectF card = cardRect();

    theme::paintIcon(*painter, QRectF(card.left() + 12, card.top() + 10, 24, 24), theme::glyph::command, 20,
                     theme::command);
    const CommandGroup* group = command().group.get();
    const QFont title = theme::font(14, QFont::DemiBold);
    painter->setFont(title);
    painter->setPen(theme::textDark);
    const QRectF titleRect(card.left() + 44, card.top() + 8, card.width() - 92, 28);
    painter->drawText(
        titleRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(title).elidedText(group ? group->groupName() : QString(), Qt::ElideRight, titleRect.width()));
    theme::paintIcon(*painter, deleteButtonRect(), theme::glyph::deleteItem, 20, theme::textMuted);
    painter->setPen(QPen(QColor(0xEE, 0xEE, 0xEE), 1));
    painter->drawLine(QPointF(card.left(), card.top() + headerHeight - 0.5),
                      QPointF(card.right(), card.top() + headerHeight - 0.5));

    if (group) {
        const QFont nameFont = theme::font(13, QFont::DemiBold);
        const QFont codeFont = [] {
            QFont font(QStringLiteral("monospace"));
            font.setPixelSize(12);
            return font;
        }();
        double y = card.top() + headerHeight + 10;
        painter->save();
        painter->setClipRect(card.adjusted(0, headerHeight, 0, -4), Qt::IntersectClip);
        for (const auto& task : group->tasks()) {
            const QRectF row(card.left() + 10, y, card.width() - 20, 48);
            painter->setPen(Qt::NoPen);
            painter->setBrush(rowFill);
            painter->drawRoundedRect(row, 8, 8);
            painter->setPen(theme::textDark);
            painter->setFont(nameFont);
            painter->drawText(row.adjusted(10, 4, -10, -24), Qt::AlignVCenter | Qt::AlignLeft, task->name);
            painter->setPen(theme::textMuted);
            painter->setFont(codeFont);
            painter->drawText(row.adjusted(10, 24, -10, -4), Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetricsF(codeFont).elidedText(task->command, Qt::ElideRight, row.width() - 20));
            y += 56;
        }
        painter->restore();
    }
    paintHandles(painter, theme::white, theme::command);
}

} // namespace benchloft
