#include "canvas_view.h"

#include "canvas_geometry.h"
#include "canvas_node_item.h"
#include "components/accessibility.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QVarLengthArray>
#include <QWheelEvent>

#include <cmath>

namespace benchloft {

namespace {

// The scrollable area, in canvas units: far beyond the square, so panning never stops at its
// edge, and small enough that its size in pixels fits the scroll bars' int range at zoom 10.
constexpr double reach = 1.0e7;

QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

CanvasView::CanvasView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
{
    setAccessibleRole(this, QAccessible::Canvas);
    setAccessibleName(tr("Canvas"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSceneRect(-reach, -reach, 2 * reach, 2 * reach);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // Indirect: painting goes through drawItems, which leaves out what cards above cover.
    setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing |
                         QGraphicsView::IndirectPainting);
    setRenderHint(QPainter::TextAntialiasing);
    setMouseTracking(true);
    setAcceptDrops(true);
    applyViewport();
    // Qt scrolls the view by itself too (a text item keeping its caret in sight): the viewport
    // follows, so what is stored is always what is shown.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CanvasView::scrolledElsewhere);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CanvasView::scrolledElsewhere);
}

void CanvasView::scrolledElsewhere()
{
    if (m_applying)
        return;
    // An axis that did not move keeps its fraction of a pixel.
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    const bool hMoved = h != int(std::lround(-m_viewport.x));
    const bool vMoved = v != int(std::lround(-m_viewport.y));
    if (!hMoved && !vMoved)
        return;
    m_viewport = Viewport{hMoved ? -double(h) : m_viewport.x, vMoved ? -double(v) : m_viewport.y, m_viewport.scale};
    emit viewportChanged(m_viewport);
}

void CanvasView::setCanvasViewport(const Viewport& viewport)
{
    m_viewport = viewport;
    applyViewport();
}

void CanvasView::applyViewport()
{
    const QScopedValueRollback applying(m_applying, true);
    setTransform(QTransform::fromScale(m_viewport.scale, m_viewport.scale));
    // QGraphicsView draws scene point p at scale·p − scroll, so the translation is minus the scroll.
    horizontalScrollBar()->setValue(int(std::lround(-m_viewport.x)));
    verticalScrollBar()->setValue(int(std::lround(-m_viewport.y)));
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    {
        const QScopedValueRollback applying(m_applying, true);
        QGraphicsView::resizeEvent(event);
    }
    applyViewport(); // new scroll ranges may have moved the scroll position
}

void CanvasView::userChanged(const Viewport& viewport)
{
    setCanvasViewport(viewport);
    emit viewportChanged(m_viewport);
}

// Cards are opaque, and piled cards cover much of each other: blending every card's cached
// picture whole drew each pixel of a view of a few dozen overlapping notes several times over.
// Walking down from the top, each item is drawn only in what the opaque cards above it leave
// uncovered, one rectangle at a time (a rectangular clip keeps Qt's fast blit). With many items in
// view (cards seen from far out, small and rarely piled) the walk would cost more than it saves.
void CanvasView::drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                           const QStyleOptionGraphicsItem options[])
{
    constexpr int mostItemsToCull = 128;
    if (numItems > mostItemsToCull) {
        QGraphicsView::drawItems(painter, numItems, items, options);
        return;
    }
    const QTransform world = painter->worldTransform();
    struct Draw {
        QGraphicsItem* item;
        const QStyleOptionGraphicsItem* option;
        QRegion visible;
    };
    QVarLengthArray<Draw, mostItemsToCull> draws;
    // Items come bottom first, each child after its parent; a top-level item draws its children.
    QVarLengthArray<QGraphicsItem*, 8> toplevelsOfChildren;
    QRegion covered;
    for (int i = numItems - 1; i >= 0; --i) {
        QGraphicsItem* item = items[i];
        if (QGraphicsItem* top = item->topLevelItem(); top != item || !toplevelsOfChildren.isEmpty()) {
            if (toplevelsOfChildren.contains(top))
                continue;
            toplevelsOfChildren.append(top);
            item = top;
        }
        QRectF box = item->sceneBoundingRect();
        if (!item->childItems().isEmpty())
            box |= item->mapRectToScene(item->childrenBoundingRect());
        // One pixel more all round for antialiased edges.
        const QRegion visible = QRegion(world.mapRect(box).toAlignedRect().adjusted(-1, -1, 1, 1)) - covered;
        if (visible.isEmpty())
            continue;
        draws.append({item, &options[i], visible});
        auto* card = dynamic_cast<CanvasNodeItem*>(item);
        if (!card)
            continue;
        // Drawn in pieces: from its cached pixmap, or a first paint would lay it out for each.
        if (visible.rectCount() > 1)
            card->cacheFromNowOn();
        if (const QRectF opaque = card->opaqueRect(); !opaque.isEmpty() && item->effectiveOpacity() >= 1.0) {
            // Only whole pixels the card covers: its edges are blended with what lies beneath.
            const QRectF device = world.mapRect(item->mapRectToScene(opaque));
            covered += QRect(QPoint(int(std::ceil(device.left())), int(std::ceil(device.top()))),
                             QPoint(int(std::floor(device.right())) - 1, int(std::floor(device.bottom())) - 1));
        }
    }
    for (auto draw = draws.crbegin(); draw != draws.crend(); ++draw) {
        for (const QRect& rect : draw->visible) {
            painter->save();
            painter->resetTransform();
            painter->setClipRect(rect, Qt::IntersectClip);
            painter->setWorldTransform(world);
            QGraphicsItem* item = draw->item;
            QGraphicsView::drawItems(painter, 1, &item, draw->option);
            painter->restore();
        }
    }
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    const QPointF scenePoint = canvas_geometry::toCanvas(m_viewport, event->position());
    const bool inside = canvas_geometry::insideScene(scenePoint);
    if (inside && event->button() != Qt::MiddleButton) {
        // Shift on empty canvas: a rubber band instead of a pan (QGraphicsView draws and applies
        // it when no item takes the press).
        const bool band = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
        setDragMode(band ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
        if (band && scene())
            CanvasNodeItem::makeSelectable(scene()->items());
        QGraphicsView::mousePressEvent(event);
        if (band || event->isAccepted() || event->button() != Qt::LeftButton)
            return;
    }
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        if (!inside && scene())
            scene()->setFocusItem(nullptr);
        m_panning = true;
        m_lastPanPos = event->position();
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
    }
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_panning) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPointF delta = event->position() - m_lastPanPos;
    m_lastPanPos = event->position();
    userChanged(Viewport{m_viewport.x + delta.x(), m_viewport.y + delta.y(), m_viewport.scale});
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panning) {
        m_panning = false;
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
    setDragMode(QGraphicsView::NoDrag);
}

void CanvasView::keyPressEvent(QKeyEvent* event)
{
    const bool editing =
        scene() && scene()->focusItem() && (scene()->focusItem()->flags() & QGraphicsItem::ItemAcceptsInputMethod);
    if (!editing && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        emit deleteRequested();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void CanvasView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const bool trackpad = !event->pixelDelta().isNull() || event->phase() != Qt::NoScrollPhase;
    if (trackpad) {
        const QPointF delta =
            event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0 : QPointF(event->pixelDelta());
        userChanged(Viewport{m_viewport.x + delta.x(), m_viewport.y + delta.y(), m_viewport.scale});
        return;
    }
    const QPointF scenePoint = canvas_geometry::toCanvas(m_viewport, event->position());
    // A node's overflowing content (a note's preview, a card's task list) scrolls under the wheel.
    if (canvas_geometry::insideScene(scenePoint)) {
        QGraphicsItem* item = itemAt(event->position().toPoint());
        // A note's editor is a child of its note.
        if (item)
            item = item->topLevelItem();
        if (auto* node = dynamic_cast<CanvasNodeItem*>(item)) {
            if (node->scrollAt(node->mapFromScene(scenePoint), -event->angleDelta().y() / 120.0 * 50.0))
                return;
        }
    }
    const double pixels = -event->angleDelta().y() / 120.0 * 50.0;
    if (pixels == 0)
        return;
    userChanged(canvas_geometry::zoomedAbout(m_viewport, std::exp(-pixels / 200.0), event->position()));
}

void CanvasView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    const QPointF scenePoint = canvas_geometry::toCanvas(m_viewport, QPointF(event->pos()));
    if (!canvas_geometry::insideScene(scenePoint))
        return;
    QGraphicsItem* item = itemAt(event->pos());
    // The editor of a note is part of its note.
    while (item && item->parentItem())
        item = item->parentItem();
    emit contextMenuRequested(item, event->globalPos());
}

// The scene has no drop targets, so drags are the view's own: QGraphicsView's handlers would hand
// them to the scene, which refuses them.
void CanvasView::dragEnterEvent(QDragEnterEvent* event)
{
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CanvasView::dragMoveEvent(QDragMoveEvent* event)
{
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void CanvasView::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void CanvasView::dropEvent(QDropEvent* event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths, event->position());
}

} // namespace benchloft
