#pragma once

#include "node_item_index.h"
#include "screens/page.h"
#include "services/canvas/canvas_node_model.h"

#include <QFuture>
#include <QPointF>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QGraphicsScene;
class QLabel;

namespace benchloft {

class BusyIndicator;
class CanvasDocument;
class CanvasFindBar;
class CanvasFloatingBar;
class CanvasNodeItem;
class CanvasView;
class DroppedFiles;
struct NodeCallbacks;
class ImageCache;
class PillButton;
struct Viewport;

// The Canvas tab: a view on the open canvas (CanvasDocument) as painted node items in a pan-and-zoom
// view, with the empty-canvas hint, the recenter button, the floating bar, the canvas and node
// menus, the save dialog, the spinner while loading, and dropped images. What the user does goes
// to the document, which saves every change once the canvas has an id; panning and zooming are
// stored with the next save. The page is rebuilt on every tab switch; the document stays.
class CanvasPage : public Page {
    Q_OBJECT
public:
    // pictures: the application's picture cache, which image nodes and note previews read through.
    CanvasPage(CanvasDocument& document, DroppedFiles& droppedFiles, ImageCache& pictures, QWidget* parent = nullptr);
    ~CanvasPage() override;

    CanvasDocument& document() const { return m_document; }
    CanvasView* view() const { return m_view; }
    QGraphicsScene* scene() const { return m_scene; }
    CanvasFloatingBar* floatingBar() const { return m_bar; }
    QLabel* hint() const { return m_hint; }
    PillButton* recenterButton() const { return m_recenter; }
    BusyIndicator* busyIndicator() const { return m_busy; }
    ImageCache* imageCache() const { return m_imageCache; }
    CanvasFindBar* findBar() const { return m_findBar; }
    // Find on the canvas (Ctrl+F): each hit is brought into view and selected.
    void openFind();
    // The view item of a node of the open canvas.
    CanvasNodeItem* itemFor(const CanvasNodeModel* node) const { return m_items.value(node); }

    // A saved canvas (loaded, and shown once the load succeeded) or a new empty one.
    void openCanvas(std::optional<qint64> canvasId) override;
    void centerCanvas() override;
    void zoomCanvas(CanvasZoom zoom) override;
    // The nodes selected in the view, and deleting them (one step to undo).
    QList<const CanvasNodeModel*> selectedNodes() const;
    void deleteSelection();
    void newCanvas();
    // Saves with the name dialog while the canvas has no id; shows "Canvas saved!" when asked.
    void saveCanvas(bool showSnackbar = true);
    // Asks where to share the canvas (a save dialog), then writes it there as a .blcanvas bundle.
    void shareCanvas();
    // Writes the canvas as a bundle at path; "Canvas shared as <file>" follows when it is written.
    QFuture<void> shareTo(const QString& path);
    // Asks for a .blcanvas file and opens it as a new saved canvas.
    void openCanvasFile();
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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void safeAreaChanged() override;

private:
    CanvasNodeItem* createItem(const std::shared_ptr<CanvasNodeModel>& node, qreal z);
    void removeItem(const CanvasNodeModel* node);
    void rebuildItems();
    void raiseItem(const CanvasNodeModel* node);
    void showHit(const CanvasNodeModel* node);
    void takeKeyboard(const CanvasNodeModel* node);
    void nodeChanged(CanvasNodeModel& node);
    void askToSaveAsNew();
    void refresh();
    void layoutChildren();
    void processDrop(const QStringList& paths, qsizetype index, const std::shared_ptr<void>& layout,
                     const std::shared_ptr<QPromise<void>>& promise);

    CanvasDocument& m_document;
    DroppedFiles& m_droppedFiles;
    QGraphicsScene* m_scene;
    CanvasView* m_view;
    ImageCache* m_imageCache;
    QLabel* m_hint;
    PillButton* m_recenter;
    BusyIndicator* m_busy;
    CanvasFloatingBar* m_bar = nullptr;
    CanvasFindBar* m_findBar;
    std::optional<bool> m_barHasContent;
    NodeItemIndex m_items;
    // Made with the first item; they outlive every item (retired ones included).
    std::unique_ptr<const NodeCallbacks> m_callbacks;       // shared by every note and command view
    std::unique_ptr<const NodeCallbacks> m_imageCallbacks;  // the same without onDelete
    std::vector<std::unique_ptr<CanvasNodeItem>> m_retired; // deleted views, freed after their event
    qreal m_nextZ = 0;
};

} // namespace benchloft
