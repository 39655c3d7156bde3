/*
 * Holds the open canvas and drives its loads, saves, undo and export through CanvasService, whose
 * futures resume on this object. open() tags each load with a token, and adopt() installs the
 * result only if that token is still current; m_generation moves on each switch of canvas, so a
 * late save result cannot pull the document back. Most node edits push a step onto the history and
 * then call autoSave(), which saves only once the canvas has an id and re-encodes only nodes whose
 * cached form was dropped. replaceNodes() is the one path that swaps whole node lists, and it
 * parks running command groups so a reload can re-attach them.
 */
#include "canvas_document.h"

#include "canvas_codec.h"
#include "canvas_limits.h"
#include "canvas_service.h"
#include "core/error.h"
#include "services/commands/command_group.h"
#include "services/common/failure_notices.h"

#include <algorithm>
#include <cmath>

namespace benchloft {

namespace {

// What the user reads when an operation fails; also the key of "once per cause".
QString notOpened()
{
    return QObject::tr("Canvas not opened");
}

QString notSaved()
{
    return QObject::tr("Canvas not saved");
}

} // namespace

CanvasDocument::CanvasDocument(CanvasService& service, FailureNotices& notices, QObject* parent)
    : QObject(parent), m_service(service), m_notices(notices), m_name(QString::fromLatin1(untitled))
{
}

CanvasDocument::~CanvasDocument() = default;

void CanvasDocument::newCanvas()
{
    // Bumping the generation makes a save still in flight for the old canvas skip handing its id
    // back (see save()).
    ++m_generation;
    ++m_loadToken; // a load still running is for the canvas left behind
    // Read before m_loadingId is reset, since isLoading() tests it; loadingChanged is emitted only
    // if a load was actually dropped.
    const bool wasLoading = isLoading();
    m_loadingId.reset();
    // Runs while m_id still names the old canvas, so its running command groups are parked under
    // that id; resetting m_id first would lose them.
    replaceNodes({}, std::nullopt);
    m_id.reset();
    m_name = QString::fromLatin1(untitled);
    m_viewport = Viewport{};
    m_keptItemIds.clear();
    emit replaced();
    if (wasLoading)
        emit loadingChanged();
}

void CanvasDocument::open(qint64 canvasId)
{
    // Example: with canvas 5 shown and nothing loading, open(5) returns at once; while 7 is
    // loading, open(5) starts a new load, because the shown canvas is skipped only when no load is
    // pending.
    if (m_loadingId == canvasId || (!isLoading() && m_id == canvasId))
        return;
    // A later open() or newCanvas() increments m_loadToken again, so this callback sees a mismatch
    // and drops its result.
    const quint64 token = ++m_loadToken;
    m_loadingId = canvasId;
    emit loadingChanged();
    // With this as context, the continuation runs on this object's thread and is cancelled if the
    // document is destroyed first.
    m_service.loadCanvas(canvasId).then(this, [this, token](QFuture<std::optional<LoadedCanvas>> done) {
        if (token != m_loadToken)
            return; // the document moved on meanwhile
        m_loadingId.reset();
        try {
            const std::optional<LoadedCanvas> loaded = done.result();
            // A missing row is turned into an error so it is reported like any other failed read.
            if (!loaded)
                throw CanvasGoneError();
            adopt(*loaded);
            m_notices.succeeded(notOpened());
        } catch (...) {
            // On any failure the nodes, id, name and viewport stay as they were; only the loading
            // state is cleared.
            m_notices.failed(notOpened(), "Error loading canvas: ", std::current_exception());
        }
        emit loadingChanged();
    });
}

void CanvasDocument::adopt(const LoadedCanvas& loaded)
{
    QList<std::shared_ptr<CanvasNodeModel>> nodes;
    QStringList kept;
    nodes.reserve(loaded.items.size());
    for (const CanvasItem& item : loaded.items) {
        // Rows that cannot be decoded are not dropped: their ids go into kept, so later saves pass
        // them as keptItemIds and leave them stored.
        if (std::shared_ptr<CanvasNodeModel> node = canvas_codec::decodeItem(item)) {
            canvas_limits::sanitize(*node);
            nodes.append(std::move(node));
        } else
            kept.append(item.id);
    }
    ++m_generation;
    // m_id still holds the previous canvas here, so its groups are parked under the old id while
    // the new nodes look theirs up under loaded.canvas.id.
    replaceNodes(std::move(nodes), loaded.canvas.id);
    m_id = loaded.canvas.id;
    m_name = loaded.canvas.name;
    m_viewport = canvas_limits::sanitized(
        Viewport{loaded.canvas.viewportX, loaded.canvas.viewportY, loaded.canvas.viewportScale});
    m_keptItemIds = std::move(kept);
    emit replaced();
}

void CanvasDocument::replaceNodes(QList<std::shared_ptr<CanvasNodeModel>> nodes, std::optional<qint64> canvasId)
{
    // Groups still running on a saved canvas go aside with their tasks, whether or not the new
    // nodes name them. The key names the canvas too: two canvases may hold groups of one id (a
    // bundle imported twice), and each must find its own.
    const auto key = [](qint64 canvas, const CommandGroup& group) {
        // Example: group g1 on canvas 3 is keyed "3/g1", and the same bundle imported as canvas 8
        // gives "8/g1", so neither picks up the other's group.
        return QStringLiteral("%1/%2").arg(canvas).arg(group.groupId());
    };
    for (const auto& node : std::as_const(m_nodes)) {
        // A canvas with no id gives no key to find its groups by later, so its running groups are
        // not parked.
        if (node->kind() != CanvasNodeModel::Kind::Command || !m_id)
            continue;
        const auto& group = static_cast<const CanvasCommandModel&>(*node).group;
        if (group->isRunning())
            m_liveGroups.insert(key(*m_id, *group), group);
    }
    // Groups that finished while parked are dropped here, so the hash holds only ones still
    // running.
    m_liveGroups.removeIf([](const auto& entry) { return !entry.value()->isRunning(); });
    // A node of a group that is still alive shows that group, not an idle copy of its stored form.
    for (const auto& node : std::as_const(nodes)) {
        if (m_liveGroups.isEmpty())
            break; // the usual case: nothing running to hand over, and no key worth making
        if (node->kind() != CanvasNodeModel::Kind::Command || !canvasId)
            continue;
        auto& command = static_cast<CanvasCommandModel&>(*node);
        // take() removes the entry, so a parked group goes to at most one node; a node without one
        // keeps the idle group decoded from storage.
        if (std::shared_ptr<CommandGroup> live = m_liveGroups.take(key(*canvasId, *command.group)))
            command.group = std::move(live);
    }
    // Dropping any cached encoded form makes the first save encode each new node from what it now
    // holds, including a re-attached group.
    for (const auto& node : std::as_const(nodes))
        node->encoded.forget();
    m_history.clear(); // steps of another canvas, or of this one as it was before a reload
    m_nodes = std::move(nodes);
}

void CanvasDocument::setNodes(QList<std::shared_ptr<CanvasNodeModel>> nodes)
{
    replaceNodes(std::move(nodes), m_id);
    emit replaced();
}

void CanvasDocument::appendNode(std::shared_ptr<CanvasNodeModel> node)
{
    m_nodes.append(node);
    CanvasEdit edit{CanvasEdit::Kind::Add, {}};
    // The index is the node's slot at the top of the paint order, where redo puts it back.
    edit.entries.push_back({node, m_nodes.size() - 1, {}, {}, {}, {}});
    m_history.push(std::move(edit));
    emit nodeAdded(node);
    autoSave();
}

void CanvasDocument::nodeChanged(const CanvasNodeModel& node)
{
    // No history step is recorded here; framesChanged() and noteTextChanged() record the steps for
    // drags and typing.
    node.encoded.forget();
    autoSave();
}

std::shared_ptr<CanvasNodeModel> CanvasDocument::takeNode(const CanvasNodeModel& node)
{
    const auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
                                    [&node](const auto& candidate) { return candidate.get() == &node; });
    if (found == m_nodes.end())
        return nullptr;
    std::shared_ptr<CanvasNodeModel> taken = *found;
    m_nodes.erase(found);
    return taken;
}

qsizetype CanvasDocument::indexOf(const CanvasNodeModel* node) const
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].get() == node)
            return i;
    }
    return -1;
}

qsizetype CanvasDocument::bringToFront(const CanvasNodeModel& node, bool record)
{
    const qsizetype from = indexOf(&node);
    if (from < 0)
        return -1;
    std::shared_ptr<CanvasNodeModel> moved = m_nodes.takeAt(from);
    m_nodes.append(moved);
    // Raising the top node changes nothing worth a step of its own.
    if (record && from != m_nodes.size() - 1) {
        CanvasEdit edit{CanvasEdit::Kind::Raise, {}};
        edit.entries.push_back({moved, from, {}, {}, {}, {}});
        m_history.push(std::move(edit));
    } else if (!record) {
        m_history.closeText();
    }
    emit nodeRaised(&node);
    autoSave();
    // Example: a node at index 1 of 4 moves to index 3; a step with index 1 is recorded and 1 is
    // returned, which a drag can pass as raisedFrom.
    return from;
}

void CanvasDocument::removeNode(const CanvasNodeModel& node)
{
    removeNodes({&node});
}

void CanvasDocument::removeNodes(const QList<const CanvasNodeModel*>& nodes)
{
    CanvasEdit edit{CanvasEdit::Kind::Remove, {}};
    // Scanning m_nodes in order collects entries in ascending index order, which apply() relies on
    // when undo reinserts them.
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (nodes.contains(m_nodes[i].get()))
            edit.entries.push_back({m_nodes[i], i, {}, {}, {}, {}});
    }
    if (edit.entries.empty())
        return;
    for (const auto& entry : edit.entries) {
        // Entries are all collected before any node is taken, so their indexes are the positions
        // before removal; taking during the scan would shift them.
        takeNode(*entry.node);
        entry.node->encoded.forget();
    }
    // Pushed as a copy, because the entries are still read for the signals below.
    m_history.push(edit);
    for (const auto& entry : edit.entries)
        emit nodeRemoved(entry.node.get());
    autoSave();
}

void CanvasDocument::framesChanged(const QList<FrameChange>& changes)
{
    CanvasEdit edit{CanvasEdit::Kind::Frame, {}};
    for (const FrameChange& change : changes) {
        const qsizetype index = indexOf(change.node);
        if (index < 0)
            continue;
        const auto& node = m_nodes[index];
        const CanvasEdit::Frame after{node->position, node->size};
        // A gesture that ends where it started is recorded only if it raised the node, so undo can
        // still lower it back to raisedFrom.
        if (after != change.before || change.raisedFrom >= 0)
            edit.entries.push_back({node, change.raisedFrom, change.before, after, {}, {}});
    }
    if (!edit.entries.empty())
        m_history.push(std::move(edit));
}

void CanvasDocument::noteTextChanged(const CanvasNoteModel& note, const QString& before)
{
    const qsizetype index = indexOf(&note);
    // When the text did not change no step is recorded, but nodeChanged() still runs and the
    // canvas is saved.
    if (index >= 0 && before != note.content) {
        CanvasEdit edit{CanvasEdit::Kind::Text, {}};
        edit.entries.push_back({m_nodes[index], index, {}, {}, before, note.content});
        m_history.push(std::move(edit));
    }
    nodeChanged(note);
}

void CanvasDocument::undo()
{
    if (const CanvasEdit* edit = m_history.undo())
        apply(*edit, false);
}

void CanvasDocument::redo()
{
    if (const CanvasEdit* edit = m_history.redo())
        apply(*edit, true);
}

// Carries out edit (forward) or takes it back. Each node it touches is encoded again on the
// next save; the views rebuild from the list.
void CanvasDocument::apply(const CanvasEdit& edit, bool forward)
{
    const auto place = [this](const std::shared_ptr<CanvasNodeModel>& node, qsizetype index) {
        if (const qsizetype at = indexOf(node.get()); at >= 0)
            m_nodes.removeAt(at);
        // Clamping turns an index past the end, left by nodes removed since the step was recorded,
        // into an append.
        m_nodes.insert(std::clamp<qsizetype>(index, 0, m_nodes.size()), node);
    };
    // True for redo of Add and for undo of Remove; for example, undoing a Remove gives (false ==
    // false), which re-inserts its nodes.
    const bool adding = (edit.kind == CanvasEdit::Kind::Add) == forward;
    switch (edit.kind) {
    case CanvasEdit::Kind::Add:
    case CanvasEdit::Kind::Remove:
        if (adding) {
            for (const auto& entry : edit.entries) // ascending, so each index is where it was
                place(entry.node, entry.index);
        } else {
            for (const auto& entry : edit.entries) {
                takeNode(*entry.node);
                entry.node->encoded.forget();
            }
        }
        break;
    case CanvasEdit::Kind::Frame:
        for (const auto& entry : edit.entries) {
            const CanvasEdit::Frame& frame = forward ? entry.after : entry.before;
            entry.node->position = frame.position;
            entry.node->size = frame.size;
            entry.node->encoded.forget();
            if (entry.index >= 0)
                place(entry.node, forward ? m_nodes.size() : entry.index);
        }
        break;
    case CanvasEdit::Kind::Raise:
        for (const auto& entry : edit.entries)
            place(entry.node, forward ? m_nodes.size() : entry.index);
        break;
    case CanvasEdit::Kind::Text:
        for (const auto& entry : edit.entries) {
            // Text steps come only from noteTextChanged(), so each entry's node is a note.
            static_cast<CanvasNoteModel&>(*entry.node).content = forward ? entry.textAfter : entry.textBefore;
            entry.node->encoded.forget();
        }
        break;
    }
    emit nodesRestored();
    autoSave();
}

void CanvasDocument::setViewport(const Viewport& viewport)
{
    // A view that is not finite could never be saved (SQLite stores NaN as NULL); keep the last.
    if (std::isfinite(viewport.x) && std::isfinite(viewport.y) && std::isfinite(viewport.scale) && viewport.scale > 0)
        m_viewport = viewport;
}

void CanvasDocument::autoSave()
{
    // A canvas without an id gets one only through an explicit save() with a name; until then
    // changes stay in memory.
    if (m_id)
        save(m_name, false, false);
}

void CanvasDocument::save(const QString& name, bool repack, bool announce)
{
    CanvasSaveRequest request;
    request.canvasId = m_id;
    request.name = name;
    request.repack = repack;
    request.viewportX = m_viewport.x;
    request.viewportY = m_viewport.y;
    request.viewportScale = m_viewport.scale;
    // Only a canvas that already has a row has stored unreadable items to protect.
    if (m_id)
        request.keptItemIds = m_keptItemIds;
    request.items = encodedItems();

    // Captured now so the result can be checked against what the document holds when it arrives.
    const quint64 generation = m_generation;
    const std::optional<qint64> canvasId = m_id;
    emit saveRequested();
    m_service.saveCanvas(request).then(this, [this, generation, canvasId, name, announce](QFuture<qint64> done) {
        qint64 savedId = 0;
        try {
            savedId = done.result();
        } catch (...) {
            saveFailed(std::current_exception(), canvasId, generation);
            return;
        }
        // Reported even when the document has moved on, since the save itself did succeed.
        m_notices.succeeded(notSaved());
        // A save of the canvas the document has since left must not pull it back there.
        if (generation != m_generation)
            return;
        // On a first save this gives the document its new row's id, after which autoSave() saves
        // each change.
        m_id = savedId;
        m_name = name;
        emit saved(savedId, announce);
    });
}

QList<CanvasItemInput> CanvasDocument::encodedItems()
{
    // Nodes are encoded once and again only after they change.
    QList<CanvasItemInput> items;
    items.reserve(m_nodes.size());
    for (const auto& node : std::as_const(m_nodes)) {
        // form() is empty after forget(), so only nodes changed since their last encoding are
        // encoded again.
        if (!node->encoded.form())
            node->encoded.keep(canvas_codec::encodeNode(*node));
        items.append(*node->encoded.form());
    }
    return items;
}

QFuture<CanvasExportResult> CanvasDocument::exportTo(const QString& path)
{
    // The snapshot is taken here on the document's thread; the service writes the bundle from this
    // copy.
    CanvasExportRequest request{m_name, m_viewport, {}};
    request.items = encodedItems();
    const QString notShared = tr("Canvas not shared");
    return m_service.exportToBlcanvas(request, path)
        .then(this,
              [this, notShared](const CanvasExportResult& result) {
                  m_notices.succeeded(notShared);
                  // A partial export counts as shared and raises a separate notice that lists the
                  // skipped pictures joined by "; ".
                  if (!result.skippedPictures.isEmpty())
                      m_notices.failed(
                          tr("Shared without %n picture(s)", nullptr, int(result.skippedPictures.size())),
                          "Error sharing picture: ", Error(result.skippedPictures.join(QStringLiteral("; "))));
                  return result;
              })
        .onFailed(this, [this, notShared]() -> CanvasExportResult {
            const std::exception_ptr error = std::current_exception();
            m_notices.failed(notShared, "Error sharing canvas: ", error);
            // Rethrown so the returned future still fails for its caller after the notice.
            std::rethrow_exception(error);
        });
}

QFuture<qint64> CanvasDocument::openBundle(const QString& path)
{
    // The same text as notOpened(), so an import failure and a load failure are reported under one
    // cause.
    const QString notOpened = tr("Canvas not opened");
    return m_service.openBlcanvasFile(path)
        .then(this,
              [this, notOpened](qint64 canvasId) {
                  m_notices.succeeded(notOpened);
                  // open() loads asynchronously, so the returned future resolves with the id
                  // before the canvas is shown.
                  open(canvasId);
                  return canvasId;
              })
        .onFailed(this, [this, notOpened]() -> qint64 {
            const std::exception_ptr error = std::current_exception();
            m_notices.failed(notOpened, "Error opening canvas: ", error);
            std::rethrow_exception(error);
        });
}

void CanvasDocument::saveFailed(const std::exception_ptr& error, std::optional<qint64> canvasId, quint64 generation)
{
    m_notices.failed(notSaved(), "Error saving canvas: ", error);
    try {
        // Rethrown only to test its type; other errors are already reported above and change
        // nothing else.
        std::rethrow_exception(error);
    } catch (const CanvasGoneError&) {
        // The row is gone: keep everything the user made, aimed at nothing, so the next save
        // asks for a name and makes it a new canvas instead of failing on every change.
        if (generation != m_generation || m_id != canvasId)
            return;
        m_id.reset();
        m_keptItemIds.clear();
        emit vanished();
    } catch (...) {
    }
}

} // namespace benchloft
