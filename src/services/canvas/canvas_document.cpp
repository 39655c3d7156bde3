#include "canvas_document.h"

#include "canvas_codec.h"
#include "canvas_limits.h"
#include "canvas_service.h"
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
    ++m_generation;
    ++m_loadToken; // a load still running is for the canvas left behind
    const bool wasLoading = isLoading();
    m_loadingId.reset();
    m_id.reset();
    m_name = QString::fromLatin1(untitled);
    m_viewport = Viewport{};
    m_keptItemIds.clear();
    replaceNodes({});
    emit replaced();
    if (wasLoading)
        emit loadingChanged();
}

void CanvasDocument::open(qint64 canvasId)
{
    if (m_loadingId == canvasId || (!isLoading() && m_id == canvasId))
        return;
    const quint64 token = ++m_loadToken;
    m_loadingId = canvasId;
    emit loadingChanged();
    m_service.loadCanvas(canvasId).then(this, [this, token](QFuture<std::optional<LoadedCanvas>> done) {
        if (token != m_loadToken)
            return; // the document moved on meanwhile
        m_loadingId.reset();
        try {
            const std::optional<LoadedCanvas> loaded = done.result();
            if (!loaded)
                throw CanvasGoneError();
            adopt(*loaded);
            m_notices.succeeded(notOpened());
        } catch (...) {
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
        if (std::shared_ptr<CanvasNodeModel> node = canvas_codec::decodeItem(item)) {
            canvas_limits::sanitize(*node);
            nodes.append(std::move(node));
        } else
            kept.append(item.id);
    }
    ++m_generation;
    m_id = loaded.canvas.id;
    m_name = loaded.canvas.name;
    m_viewport = canvas_limits::sanitized(
        Viewport{loaded.canvas.viewportX, loaded.canvas.viewportY, loaded.canvas.viewportScale});
    m_keptItemIds = std::move(kept);
    replaceNodes(std::move(nodes));
    emit replaced();
}

void CanvasDocument::replaceNodes(QList<std::shared_ptr<CanvasNodeModel>> nodes)
{
    // Groups still running go aside with their tasks, whether or not the new nodes name them.
    for (const auto& node : std::as_const(m_nodes)) {
        if (node->kind() != CanvasNodeModel::Kind::Command)
            continue;
        const auto& group = static_cast<const CanvasCommandModel&>(*node).group;
        if (group->isRunning())
            m_liveGroups.insert(group->groupId(), group);
    }
    m_liveGroups.removeIf([](const auto& entry) { return !entry.value()->isRunning(); });
    // A node of a group that is still alive shows that group, not an idle copy of its stored form.
    for (const auto& node : std::as_const(nodes)) {
        if (node->kind() != CanvasNodeModel::Kind::Command)
            continue;
        auto& command = static_cast<CanvasCommandModel&>(*node);
        if (std::shared_ptr<CommandGroup> live = m_liveGroups.take(command.group->groupId()))
            command.group = std::move(live);
    }
    m_encoded.clear();
    m_nodes = std::move(nodes);
}

void CanvasDocument::setNodes(QList<std::shared_ptr<CanvasNodeModel>> nodes)
{
    replaceNodes(std::move(nodes));
    emit replaced();
}

void CanvasDocument::appendNode(std::shared_ptr<CanvasNodeModel> node)
{
    m_nodes.append(node);
    emit nodeAdded(node);
    autoSave();
}

void CanvasDocument::nodeChanged(const CanvasNodeModel& node)
{
    m_encoded.remove(&node);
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

void CanvasDocument::bringToFront(const CanvasNodeModel& node)
{
    std::shared_ptr<CanvasNodeModel> moved = takeNode(node);
    if (!moved)
        return;
    m_nodes.append(std::move(moved));
    emit nodeRaised(&node);
    autoSave();
}

void CanvasDocument::removeNode(const CanvasNodeModel& node)
{
    const std::shared_ptr<CanvasNodeModel> removed = takeNode(node);
    if (!removed)
        return;
    m_encoded.remove(&node);
    emit nodeRemoved(&node);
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
    if (m_id)
        request.keptItemIds = m_keptItemIds;
    request.items.reserve(m_nodes.size());
    for (const auto& node : std::as_const(m_nodes)) {
        auto cached = m_encoded.find(node.get());
        if (cached == m_encoded.end())
            cached = m_encoded.insert(node.get(), canvas_codec::encodeNode(*node));
        request.items.append(*cached);
    }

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
        m_notices.succeeded(notSaved());
        // A save of the canvas the document has since left must not pull it back there.
        if (generation != m_generation)
            return;
        m_id = savedId;
        m_name = name;
        emit saved(savedId, announce);
    });
}

void CanvasDocument::saveFailed(const std::exception_ptr& error, std::optional<qint64> canvasId, quint64 generation)
{
    m_notices.failed(notSaved(), "Error saving canvas: ", error);
    try {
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
