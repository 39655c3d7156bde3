#include "canvas_node_item.h"

#include "components/theme.h"
#include "core/error.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

namespace benchloft {

using canvas_geometry::Corner;

namespace {

constexpr Corner corners[] = {Corner::TopLeft, Corner::TopRight, Corner::BottomLeft, Corner::BottomRight};
constexpr double cardCornerRadius = 12;

// Cards are carved one after another from 64 KiB blocks, and a removed card's memory is kept on a
// list of its size for the next card of that size: the memory of the most cards shown at once,
// never given back. A general pool resource spent more on finding its pool than a card spends on
// its allocation. UI thread only, like the cards.
class CardPool {
public:
    static CardPool& instance()
    {
        // Never destroyed: a card freed late in the program's exit still has its pool.
        static auto* pool = new CardPool;
        return *pool;
    }

    void* allocate(std::size_t size)
    {
        const std::size_t slot = slotOf(size);
        if (slot >= m_free.size())
            return ::operator new(size);
        if (FreeCard* card = m_free[slot]) {
            m_free[slot] = card->next;
            return card;
        }
        const std::size_t bytes = slot * granule;
        if (m_left < bytes) {
            m_next = static_cast<std::byte*>(::operator new(blockSize));
            m_left = blockSize;
        }
        void* card = m_next;
        m_next += bytes;
        m_left -= bytes;
        return card;
    }

    void deallocate(void* memory, std::size_t size)
    {
        const std::size_t slot = slotOf(size);
        if (slot >= m_free.size()) {
            ::operator delete(memory);
            return;
        }
        m_free[slot] = new (memory) FreeCard{m_free[slot]};
    }

private:
    struct FreeCard {
        FreeCard* next;
    };
    static constexpr std::size_t granule = alignof(std::max_align_t);
    static constexpr std::size_t blockSize = 64 * 1024;
    static std::size_t slotOf(std::size_t size) { return (size + granule - 1) / granule; }

    std::array<FreeCard*, 64> m_free{}; // a list for each size up to 1 KiB
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
};

} // namespace

void* CanvasNodeItem::operator new(std::size_t size)
{
    return CardPool::instance().allocate(size);
}

void CanvasNodeItem::operator delete(void* memory, std::size_t size)
{
    CardPool::instance().deallocate(memory, size);
}

CanvasNodeItem::CanvasNodeItem(std::shared_ptr<CanvasNodeModel> model, const NodeCallbacks& callbacks)
    : m_model(std::move(model)), m_callbacks(&callbacks)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    // Selectable from the first selection on (select, makeSelectable): setting the flag costs a
    // good part of a small item, and most of a large canvas is never selected.
    m_size = m_model->size;
    setPos(m_model->position);
}

void CanvasNodeItem::select(bool on)
{
    if (on)
        setFlag(ItemIsSelectable);
    setSelected(on);
}

void CanvasNodeItem::makeSelectable(const QList<QGraphicsItem*>& items)
{
    for (QGraphicsItem* item : items) {
        if (dynamic_cast<CanvasNodeItem*>(item))
            item->setFlag(ItemIsSelectable);
    }
}

void CanvasNodeItem::syncFromModel()
{
    syncFrame();
    update();
}

void CanvasNodeItem::syncFrame()
{
    if (m_model->size != m_size) {
        prepareGeometryChange();
        m_size = m_model->size;
        update();
    }
    setPos(m_model->position);
}

QRectF CanvasNodeItem::boundingRect() const
{
    return QRectF(0, 0, m_size.width() + canvas_geometry::handleSize, m_size.height() + canvas_geometry::handleSize);
}

QPainterPath CanvasNodeItem::shape() const
{
    QPainterPath path;
    path.addRect(cardRect());
    for (Corner corner : corners)
        path.addEllipse(handleRect(corner));
    return path;
}

void CanvasNodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // A card is drawn once per zoom and change and then copied: a frame in which nothing changed
    // (a pan, a drag of another node) no longer lays out and shapes every card's text. The cache
    // is made here, at the first paint, rather than with the item: building a canvas of thousands
    // of nodes then makes none for the many that are never in view. (The scene chose how to draw
    // this paint before calling it; the cache serves the next ones.)
    cacheFromNowOn();
    paintNode(painter);
}

QRectF CanvasNodeItem::cardRect() const
{
    return QRectF(canvas_geometry::cardInset, canvas_geometry::cardInset, m_size.width(), m_size.height());
}

QRectF CanvasNodeItem::opaqueRect() const
{
    const double corner = cardCornerRadius;
    return cardRect().adjusted(corner, corner, -corner, -corner);
}

QRectF CanvasNodeItem::handleRect(Corner corner) const
{
    const double size = canvas_geometry::handleSize;
    const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
    const bool bottom = corner == Corner::BottomLeft || corner == Corner::BottomRight;
    return QRectF(right ? m_size.width() : 0, bottom ? m_size.height() : 0, size, size);
}

void CanvasNodeItem::paintHandles(QPainter* painter, const QColor& fill, const QColor& ring) const
{
    if (isSelected()) {
        painter->setPen(QPen(theme::seed, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(cardRect().adjusted(-3, -3, 3, 3), 14, 14);
    }
    painter->setPen(QPen(ring, 2));
    painter->setBrush(fill);
    for (Corner corner : corners)
        painter->drawEllipse(handleRect(corner).adjusted(1, 1, -1, -1));
}

bool CanvasNodeItem::applyFrame(const std::optional<canvas_geometry::Frame>& frame)
{
    if (!frame)
        return false;
    m_model->position = frame->position;
    m_model->size = frame->size;
    return true;
}

bool CanvasNodeItem::paintCard(QPainter* painter, double headerHeight, const QColor& accent) const
{
    const QRectF card = cardRect();
    if (!detailed(painter)) {
        painter->fillRect(card, theme::white);
        painter->fillRect(QRectF(card.left(), card.top(), card.width(), headerHeight), accent.lighter(170));
        if (isSelected()) {
            // At least two pixels wide however far out the view is.
            painter->setPen(QPen(theme::seed, 2 / std::max(painter->worldTransform().m11(), 0.01)));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(card);
        }
        return false;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(theme::cardBorder, 1));
    painter->setBrush(theme::white);
    painter->drawRoundedRect(card, cardCornerRadius, cardCornerRadius);
    return true;
}

void CanvasNodeItem::reportUpdate()
{
    if (m_callbacks->onUpdate)
        m_callbacks->onUpdate(*m_model);
}

void CanvasNodeItem::reportDelete()
{
    if (m_callbacks->onDelete)
        m_callbacks->onDelete(*m_model);
}

bool CanvasNodeItem::detailed(const QPainter* painter)
{
    // Below this zoom a line of 14-unit text is under 5 pixels high: nobody reads it, and laying
    // it out is what makes a wide view of a large canvas slow.
    return painter->worldTransform().m11() >= 0.35;
}

QList<CanvasNodeItem*> CanvasNodeItem::movingItems()
{
    QList<CanvasNodeItem*> items{this};
    if (!isSelected() || !scene())
        return items;
    for (QGraphicsItem* item : scene()->selectedItems()) {
        if (auto* node = dynamic_cast<CanvasNodeItem*>(item); node && node != this)
            items.append(node);
    }
    return items;
}

void CanvasNodeItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF local = event->pos();
    m_drag = Drag::None;
    m_moved = false;
    m_gesture.clear();
    for (Corner corner : corners) {
        if (QPainterPath circle; (circle.addEllipse(handleRect(corner)), circle.contains(local))) {
            m_drag = Drag::Resize;
            m_corner = corner;
            break;
        }
    }
    if (m_drag == Drag::None) {
        if (!cardRect().contains(local)) {
            event->ignore();
            return;
        }
        if (pressControl(local)) {
            event->accept();
            return;
        }
        m_drag = Drag::Move;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift+click adds to the selection or takes out; it moves nothing.
        select(!isSelected());
        m_drag = Drag::None;
        event->accept();
        return;
    }
    if (!isSelected() && scene()) {
        scene()->clearSelection();
        select(true);
    }
    m_lastScreenPos = event->screenPos();
    event->accept();
    const QList<CanvasNodeItem*> moving = m_drag == Drag::Move ? movingItems() : QList<CanvasNodeItem*>{this};
    for (CanvasNodeItem* item : moving)
        m_gesture.append({item, CanvasEdit::Frame{item->m_model->position, item->m_model->size}});
    runLoggingErrors("Error raising node: ", [this] {
        m_raisedFrom = m_callbacks->onBringToFront ? m_callbacks->onBringToFront(*m_model) : -1;
    });
}

void CanvasNodeItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_drag == Drag::None)
        return;
    const QPoint delta = event->screenPos() - m_lastScreenPos;
    m_lastScreenPos = event->screenPos();
    if (delta.isNull())
        return;
    m_moved = true;
    runLoggingErrors("Error updating node: ", [&] {
        const double scale = m_callbacks->getScale ? m_callbacks->getScale() : 1.0;
        const double dx = delta.x() / scale;
        const double dy = delta.y() / scale;
        if (m_drag == Drag::Move) {
            for (const auto& [item, before] : std::as_const(m_gesture)) {
                item->m_model->position += QPointF(dx, dy);
                item->syncFrame();
                item->reportUpdate();
            }
            return;
        }
        if (!resizeStep(m_corner, dx, dy))
            return;
        syncFromModel();
        reportUpdate();
    });
}

void CanvasNodeItem::endGesture()
{
    QList<CanvasDocument::FrameChange> changes;
    for (const auto& [item, before] : std::as_const(m_gesture))
        changes.append({&item->model(), before, item == this ? m_raisedFrom : -1});
    m_gesture.clear();
    if (m_callbacks->onGestureEnd)
        m_callbacks->onGestureEnd(changes);
}

void CanvasNodeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const bool tap = m_drag == Drag::Move && !m_moved;
    const bool gesture = m_drag != Drag::None && m_moved;
    m_drag = Drag::None;
    event->accept();
    if (gesture)
        runLoggingErrors("Error recording a change of nodes: ", [&] { endGesture(); });
    m_gesture.clear();
    if (tap) {
        // A click on one of several selected nodes selects it alone.
        if (scene() && scene()->selectedItems().size() > 1) {
            scene()->clearSelection();
            select(true);
        }
        runLoggingErrors("Error handling a tap on a node: ", [&] { tapCard(event->pos()); });
    }
}

void CanvasNodeItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    for (Corner corner : corners) {
        if (handleRect(corner).contains(event->pos()))
            shape = (corner == Corner::TopLeft || corner == Corner::BottomRight) ? Qt::SizeFDiagCursor
                                                                                 : Qt::SizeBDiagCursor;
    }
    setCursor(shape);
}

} // namespace benchloft
