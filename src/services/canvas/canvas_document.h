#pragma once

#include "canvas_bundle_writer.h"
#include "canvas_history.h"
#include "canvas_item_input.h"
#include "canvas_node_model.h"
#include "viewport_transform.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace benchloft {

class CanvasService;
class CommandGroup;
class FailureNotices;
struct LoadedCanvas;

// The open canvas: which saved canvas it is (none until its first save), its name, its nodes in
// paint order (bottom first), its viewport, and the load and save state around them. It lives in
// the application context while the app runs; the canvas page is a view on it, rebuilt on every
// tab switch, so what the user made and the command groups running on it stay here.
//
// A load is adopted only when it succeeds: a canvas that cannot be read is reported and the
// document stays as it was. Once the canvas has an id every change is saved at once. Stored items
// the program cannot read are kept as stored and never deleted by a save. Loaded values are
// brought within the canvas's limits (canvas_limits) so that absurd stored ones cannot break
// drawing or saving. Command groups with
// running tasks outlive the canvas being replaced: loading that canvas again re-attaches its nodes
// to the live groups (by group id), so running tasks stay reachable.
class CanvasDocument : public QObject {
    Q_OBJECT
public:
    static constexpr const char* untitled = "Untitled";

    CanvasDocument(CanvasService& service, FailureNotices& notices, QObject* parent = nullptr);
    ~CanvasDocument() override;

    std::optional<qint64> id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QList<std::shared_ptr<CanvasNodeModel>>& nodes() const { return m_nodes; }
    const Viewport& viewport() const { return m_viewport; }
    bool isLoading() const { return m_loadingId.has_value(); }
    // The stored items this document keeps without showing (unreadable ones).
    const QStringList& keptItemIds() const { return m_keptItemIds; }

    // An empty canvas that is not saved yet (a load under way is dropped).
    void newCanvas();
    // Loads a saved canvas, replacing this one when the load succeeds. Opening the canvas shown
    // (or the one loading) does nothing.
    void open(qint64 canvasId);

    // Replaces every node as a load does (views rebuild); saves nothing.
    void setNodes(QList<std::shared_ptr<CanvasNodeModel>> nodes);

    // Node changes; each is saved at once once the canvas has an id, and each can be undone.
    void appendNode(std::shared_ptr<CanvasNodeModel> node);
    // A node view changed node in place (a step of a drag, a key typed).
    void nodeChanged(const CanvasNodeModel& node);
    // The node to the top of the paint order; recorded as a step of its own unless record is
    // false (a drag raises its node first, and the drag is the step). Returns where the node was,
    // or -1 when it is not on this canvas.
    qsizetype bringToFront(const CanvasNodeModel& node, bool record = true);
    void removeNode(const CanvasNodeModel& node);
    void removeNodes(const QList<const CanvasNodeModel*>& nodes);
    // A finished move or resize of one or more nodes (their models already hold the new frames):
    // before is each one's frame when the gesture started; raisedFrom where the node was in paint
    // order when the gesture raised it (-1: not raised).
    struct FrameChange {
        const CanvasNodeModel* node = nullptr;
        CanvasEdit::Frame before;
        qsizetype raisedFrom = -1;
    };
    void framesChanged(const QList<FrameChange>& changes);
    // A note's text changed from before to what the note now holds; saved, and undone per burst.
    void noteTextChanged(const CanvasNoteModel& note, const QString& before);

    // Undo and redo of the steps above; each result is saved.
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    // Panning and zooming: stored with the next save.
    void setViewport(const Viewport& viewport);

    // Saves under name (a canvas without an id becomes a new saved canvas); repack stores the
    // bytes of pictures in the database. saved() follows, with announce as given.
    void save(const QString& name, bool repack, bool announce);
    // save() under the current name when the canvas has an id; nothing otherwise.
    void autoSave();

    // Writes the canvas as it is now to a .blcanvas bundle at path, off the UI thread. A failure,
    // or pictures that had to be left out, are told to the user through the failure notices; the
    // future then carries the error, or the result naming the pictures left out.
    QFuture<CanvasExportResult> exportTo(const QString& path);
    // Opens a .blcanvas file as a new saved canvas and shows it once it is imported; a file that
    // cannot be imported is told to the user and leaves no canvas behind.
    QFuture<qint64> openBundle(const QString& path);

signals:
    // id, name, nodes and viewport were all replaced (a load, a new canvas).
    void replaced();
    void loadingChanged();
    void nodeAdded(const std::shared_ptr<CanvasNodeModel>& node);
    void nodeRemoved(const CanvasNodeModel* node);
    void nodeRaised(const CanvasNodeModel* node);
    // Undo or redo changed nodes in ways the signals above do not say (inserted in the middle of
    // the paint order, frames and text set back): views take the whole list again.
    void nodesRestored();
    // A save was handed to the canvas service.
    void saveRequested();
    // A save finished and the document took its id (announce: the user asked for it).
    void saved(qint64 canvasId, bool announce);
    // An update found the canvas's row gone: the document has no id any more, keeps its nodes,
    // and saving again makes it a new canvas.
    void vanished();

private:
    // Every node as stored, bottom to top.
    QList<CanvasItemInput> encodedItems();
    void adopt(const LoadedCanvas& loaded);
    // Puts nodes in place of the present ones, which belong to the canvas m_id names; nodes belong
    // to canvasId.
    void replaceNodes(QList<std::shared_ptr<CanvasNodeModel>> nodes, std::optional<qint64> canvasId);
    std::shared_ptr<CanvasNodeModel> takeNode(const CanvasNodeModel& node);
    qsizetype indexOf(const CanvasNodeModel* node) const;
    void apply(const CanvasEdit& edit, bool forward);
    void saveFailed(const std::exception_ptr& error, std::optional<qint64> canvasId, quint64 generation);

    CanvasService& m_service;
    FailureNotices& m_notices;
    std::optional<qint64> m_id;
    QString m_name;
    QList<std::shared_ptr<CanvasNodeModel>> m_nodes;
    Viewport m_viewport;
    QStringList m_keptItemIds;
    CanvasHistory m_history;
    std::optional<qint64> m_loadingId;
    quint64 m_loadToken = 0;  // the load whose result is still wanted
    quint64 m_generation = 0; // changes whenever the document starts on another canvas
    // Groups with running tasks of saved canvases no longer shown, by canvas and group id.
    QHash<QString, std::shared_ptr<CommandGroup>> m_liveGroups;
};

} // namespace benchloft
