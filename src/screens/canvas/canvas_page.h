#pragma once

#include "canvas_page_state.h"
#include "screens/page.h"
#include "services/canvas/canvas_item_input.h"

#include <QFuture>
#include <QHash>
#include <QPointF>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QGraphicsScene;
class QLabel;

namespace benchloft {

class BusyIndicator;
class CanvasFloatingBar;
class CanvasNodeItem;
class CanvasService;
class CanvasView;
struct NodeCallbacks;
class ImageCache;
class PillButton;
struct Viewport;

// The Canvas tab: one canvas at a time as painted node items in a pan-and-zoom view, with the
// empty-canvas hint, the recenter button, the floating bar, the canvas and node menus, the save
// dialog, loading, and dropped images. Every change a node view reports, every node added, raised
// or deleted and every recentering of a non-empty canvas is saved at once once the canvas has an
// id; panning and zooming are stored with the next save.
class CanvasPage : public Page {
    Q_OBJECT
public:
    // Shows the saved canvas inputs.canvasId (loading it), or a new empty canvas. service: the
    // process's CanvasService unless given.
    explicit CanvasPage(const PageInputs& inputs, QWidget* parent = nullptr, CanvasService* service = nullptr);
    ~CanvasPage() override;

    const CanvasPageState& state() const { return m_state; }
    CanvasView* view() const { return m_view; }
    QGraphicsScene* scene() const { return m_scene; }
    CanvasFloatingBar* floatingBar() const { return m_bar; }
    QLabel* hint() const { return m_hint; }
    PillButton* recenterButton() const { return m_recenter; }
    BusyIndicator* busyIndicator() const { return m_busy; }
    ImageCache* imageCache() const { return m_imageCache; }
    // The view item of a node of the open canvas.
    CanvasNodeItem* itemFor(const CanvasNodeModel* node) const { return m_items.value(node); }

    void setCanvasId(std::optional<qint64> canvasId) override;

    void centerCanvas();
    void newCanvas();
    // Saves with the name dialog while the canvas has no id; shows "Canvas saved!" when asked.
    void saveCanvas(bool showSnackbar = true);
    void autoSaveCanvas();
    void shareCanvas();
    // Replaces the content with a saved canvas; a load overtaken by another (or by a new canvas)
    // is dropped when it finishes.
    void loadCanvas(qint64 canvasId);
    void addMarkdownNode(std::optional<QPointF> position = std::nullopt);
    void addCommandNode(std::optional<QPointF> position = std::nullopt);
    // The menus, at a pointer position in global coordinates; the futures finish when they close.
    QFuture<void> showCanvasContextMenu(const QPoint& globalPos);
    QFuture<void> showNodeContextMenu(const QPoint& globalPos, const std::shared_ptr<CanvasNodeModel>& node);
    double currentScale() const;
    Viewport viewport() const;
    void setViewport(const Viewport& viewport);

    // Files dropped on the window at windowPosition: the images among them are added from that
    // point (a no-op while loading).
    void onDragDone(const QStringList& paths, const QPointF& windowPosition);
    // Reads, decodes and copies each accepted file off the UI thread, adding and saving each image
    // as it arrives; the future finishes after the last file.
    QFuture<void> processDroppedFiles(const QStringList& paths, const QPointF& start);

    // Replaces the open nodes and rebuilds their views (what a load does once it has read them).
    void setNodes(QList<std::shared_ptr<CanvasNodeModel>> nodes);

signals:
    // A save was handed to the canvas service (automatic or not).
    void saveRequested();
    // A save finished and the page took its id.
    void saved(qint64 canvasId);
    // A load finished (also when it failed or found no canvas); not for dropped stale loads.
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void appendNode(std::shared_ptr<CanvasNodeModel> node);
    CanvasNodeItem* createItem(const std::shared_ptr<CanvasNodeModel>& node);
    void removeItem(const CanvasNodeModel* node);
    void rebuildItems();
    // Removes node from the list and returns it (nullptr when it is not there).
    std::shared_ptr<CanvasNodeModel> takeNode(const CanvasNodeModel* node);
    void bringToFront(const CanvasNodeModel* node);
    void deleteNode(const CanvasNodeModel* node);
    void nodeChanged(CanvasNodeModel& node);
    void refresh();
    void layoutChildren();
    void writeSave(const QString& name, bool repack, bool showSnackbar);
    void processDrop(const QStringList& paths, qsizetype index, const std::shared_ptr<void>& layout,
                     const std::shared_ptr<QPromise<void>>& promise);

    CanvasService& m_service;
    std::optional<qint64> m_canvasId; // the id the page was built or rebuilt with
    CanvasPageState m_state;
    QGraphicsScene* m_scene;
    CanvasView* m_view;
    ImageCache* m_imageCache;
    QLabel* m_hint;
    PillButton* m_recenter;
    BusyIndicator* m_busy;
    CanvasFloatingBar* m_bar = nullptr;
    std::optional<bool> m_barHasContent;
    QHash<const CanvasNodeModel*, CanvasNodeItem*> m_items;
    std::shared_ptr<const NodeCallbacks> m_callbacks;      // shared by every note and command view
    std::shared_ptr<const NodeCallbacks> m_imageCallbacks; // the same without onDelete
    // Each node's stored form as of its last change: a save re-encodes only what changed (a drag
    // step saves the whole canvas, and encoding every command group each time is what costs).
    QHash<const CanvasNodeModel*, CanvasItemInput> m_encoded;
    std::vector<std::unique_ptr<CanvasNodeItem>> m_retired; // deleted views, freed after their event
    qreal m_nextZ = 0;
    quint64 m_generation = 0; // changes when the page starts on another canvas
    quint64 m_loadToken = 0;
};

} // namespace benchloft
