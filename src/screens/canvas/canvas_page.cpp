#include "canvas_page.h"

#include "canvas_geometry.h"
#include "canvas_view.h"
#include "command_node_item.h"
#include "image_node_item.h"
#include "note_node_item.h"
#include "save_canvas_dialog.h"
#include "screens/canvas_page_handle.h"

#include "components/busy_indicator.h"
#include "components/canvas_floating_bar.h"
#include "components/context_action_menu.h"
#include "components/dropped_files.h"
#include "components/image_cache.h"
#include "components/pill_button.h"
#include "components/snack_bar.h"
#include "components/theme.h"
#include "core/error.h"
#include "services/canvas/canvas_codec.h"
#include "services/canvas/canvas_service.h"
#include "services/canvas/copied_images.h"
#include "services/commands/command_group.h"
#include "services/commands/command_task.h"
#include "services/common/run_in_pool.h"

#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QUuid>

#include <algorithm>

namespace benchloft {

namespace {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isImageName(const QString& path)
{
    const QString name = path.section(QLatin1Char('/'), -1).toLower();
    for (const char* extension : {".png", ".jpg", ".jpeg", ".gif", ".webp"}) {
        if (name.endsWith(QLatin1String(extension)))
            return true;
    }
    return false;
}

// What reading one dropped file found: its size in pixels and where the node's picture lives.
struct DroppedImage {
    QSizeF pixels;
    QString path;
    QString copyError; // empty when the copy succeeded
};

DroppedImage readDroppedImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QImage image;
    if (!image.loadFromData(bytes))
        throw Error(QStringLiteral("cannot decode %1").arg(path));
    DroppedImage result{QSizeF(image.size()), path, {}};
    try {
        result.path = copied_images::copyIn(path);
    } catch (const std::exception& error) {
        result.copyError = QString::fromUtf8(error.what());
    }
    return result;
}

const QString untitled = QStringLiteral("Untitled");

} // namespace

CanvasPage::CanvasPage(const PageInputs& inputs, QWidget* parent, CanvasService* service)
    : Page(parent), m_service(service ? *service : CanvasService::instance()), m_canvasId(inputs.canvasId)
{
    setObjectName(QStringLiteral("canvasPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::background);
    setPalette(palette);

    m_scene = new QGraphicsScene(this);
    // Items come and go and move all the time; a flat list beats keeping an index up to date.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_scene->setBackgroundBrush(theme::background);
    m_view = new CanvasView(m_scene, this);
    m_view->setObjectName(QStringLiteral("canvasView"));
    m_imageCache = new ImageCache(this);
    connect(m_imageCache, &ImageCache::loaded, this, [this] { m_scene->update(); });

    m_hint = new QLabel(tr("Right click to add notes or commands,\nor Drag & Drop images here!"), this);
    m_hint->setObjectName(QStringLiteral("emptyHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setFont(theme::font(24, QFont::DemiBold));
    theme::setTextColor(m_hint, QColor(0xB8, 0xB2, 0xAA));
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_recenter = new PillButton(theme::glyph::recenter, QString(), this);
    m_recenter->setObjectName(QStringLiteral("recenterButton"));
    m_recenter->setToolTip(tr("Recenter Canvas"));
    m_recenter->setFill(QColor(255, 255, 255, 0xE6));
    m_recenter->setHoverFill(theme::white);
    m_recenter->setForeground(theme::textGrey);
    m_recenter->setPadding(0, 44);
    m_recenter->setIconSize(22);
    theme::addShadow(m_recenter, 14, 3, 36);
    connect(m_recenter, &QAbstractButton::clicked, this,
            [this] { runLoggingErrors("Error recentering canvas: ", [this] { centerCanvas(); }); });

    m_busy = new BusyIndicator(this);
    m_busy->hide();

    connect(m_view, &CanvasView::viewportChanged, this,
            [this](const Viewport& viewport) { m_state.viewTransform = transformFromViewport(viewport); });
    connect(m_view, &CanvasView::contextMenuRequested, this, [this](QGraphicsItem* item, const QPoint& globalPos) {
        runLoggingErrors("Error opening menu: ", [&] {
            if (auto* node = dynamic_cast<CanvasNodeItem*>(item))
                showNodeContextMenu(globalPos, node->sharedModel());
            else
                showCanvasContextMenu(globalPos);
        });
    });
    connect(&DroppedFiles::instance(), &DroppedFiles::filesDropped, this,
            [this](const QStringList& paths, const QPointF& position) {
                runLoggingErrors("Error receiving dropped files: ", [&] { onDragDone(paths, position); });
            });
    if (inputs.canvasPageHandle)
        inputs.canvasPageHandle->attach(this, [this] { centerCanvas(); });

    m_state.currentCanvasId = m_canvasId;
    setViewport(canvas_geometry::defaultViewport());
    refresh();
    if (m_canvasId)
        loadCanvas(*m_canvasId);
}

// Items go before the scene: their callbacks point at this page.
CanvasPage::~CanvasPage()
{
    m_scene->clear();
    m_items.clear();
}

void CanvasPage::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    layoutChildren();
}

void CanvasPage::layoutChildren()
{
    m_view->setGeometry(rect());
    m_hint->setGeometry(rect());
    m_recenter->move(width() - m_recenter->sizeHint().width() - 24, 80);
    const QSize busy = m_busy->sizeHint();
    m_busy->setGeometry(QRect(QPoint((width() - busy.width()) / 2, (height() - busy.height()) / 2), busy));
}

Viewport CanvasPage::viewport() const
{
    return viewportFromTransform(m_state.viewTransform);
}

void CanvasPage::setViewport(const Viewport& viewport)
{
    m_state.viewTransform = transformFromViewport(viewport);
    m_view->setCanvasViewport(viewport);
}

double CanvasPage::currentScale() const
{
    return viewport().scale;
}

// ---- The view's composition -------------------------------------------------------------------

void CanvasPage::refresh()
{
    const bool loading = m_state.isLoading;
    m_view->setVisible(!loading);
    m_busy->setVisible(loading);
    m_hint->setVisible(!loading && m_state.nodes.isEmpty());
    m_recenter->setVisible(!loading);
    const bool hasContent = !m_state.nodes.isEmpty() || m_state.currentCanvasId.has_value();
    // The bar is rebuilt only when its form changes; its actions read the page's state when run.
    if (!m_bar || m_barHasContent != hasContent) {
        delete m_bar;
        CanvasFloatingBar::Options options;
        options.hasContent = hasContent;
        options.onSave = [this] { saveCanvas(true); };
        options.onShare = [this] { shareCanvas(); };
        options.onNew = [this] { newCanvas(); };
        options.onAddCommand = [this] { addCommandNode(); };
        options.onAddNote = [this] { addMarkdownNode(); };
        options.newLabel = tr("New Canvas");
        m_bar = new CanvasFloatingBar(std::move(options), this);
        m_barHasContent = hasContent;
    }
    m_bar->setVisible(!loading);
    if (!loading) {
        m_bar->raise();
        m_recenter->raise();
    }
    layoutChildren();
}

CanvasNodeItem* CanvasPage::createItem(const std::shared_ptr<CanvasNodeModel>& node)
{
    const CanvasNodeModel* key = node.get();
    if (!m_callbacks) {
        NodeCallbacks callbacks;
        callbacks.onUpdate = [this](CanvasNodeModel& model) { nodeChanged(model); };
        callbacks.onBringToFront = [this](CanvasNodeModel& model) { bringToFront(&model); };
        callbacks.onDelete = [this](CanvasNodeModel& model) { deleteNode(&model); };
        callbacks.getScale = [this] { return currentScale(); };
        m_callbacks = std::make_shared<const NodeCallbacks>(callbacks);
        callbacks.onDelete = nullptr; // images are deleted through the node menu only
        m_imageCallbacks = std::make_shared<const NodeCallbacks>(std::move(callbacks));
    }

    CanvasNodeItem* item = nullptr;
    switch (node->kind()) {
    case CanvasNodeModel::Kind::Note:
        item = new NoteNodeItem(std::static_pointer_cast<CanvasNoteModel>(node), m_callbacks, m_imageCache);
        break;
    case CanvasNodeModel::Kind::Command: {
        // The card observes its group itself and reports every change of it as a change of the node.
        item = new CommandNodeItem(std::static_pointer_cast<CanvasCommandModel>(node), m_callbacks);
        break;
    }
    case CanvasNodeModel::Kind::Image:
        item = new ImageNodeItem(std::static_pointer_cast<CanvasImageModel>(node), m_imageCallbacks, m_imageCache);
        break;
    }
    if (!item)
        return nullptr;
    item->setZValue(m_nextZ++);
    m_scene->addItem(item);
    m_items.insert(key, item);
    return item;
}

void CanvasPage::removeItem(const CanvasNodeModel* node)
{
    m_encoded.remove(node);
    CanvasNodeItem* item = m_items.take(node);
    if (!item)
        return;
    m_scene->removeItem(item);
    // The item may be the one whose event handler asked for its removal: free it afterwards.
    const bool first = m_retired.empty();
    m_retired.emplace_back(item);
    if (first)
        QMetaObject::invokeMethod(
            this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
}

void CanvasPage::rebuildItems()
{
    m_encoded.clear(); // the nodes may have been changed by whoever replaced the list
    QSet<const CanvasNodeModel*> present;
    present.reserve(m_state.nodes.size());
    for (const auto& node : std::as_const(m_state.nodes))
        present.insert(node.get());
    const QList<const CanvasNodeModel*> shown = m_items.keys();
    for (const CanvasNodeModel* node : shown) {
        if (!present.contains(node))
            removeItem(node);
    }
    m_nextZ = 0;
    for (const auto& node : std::as_const(m_state.nodes)) {
        if (CanvasNodeItem* item = m_items.value(node.get())) {
            item->syncFromModel();
            item->setZValue(m_nextZ++);
        } else {
            createItem(node);
        }
    }
}

void CanvasPage::setNodes(QList<std::shared_ptr<CanvasNodeModel>> nodes)
{
    m_state.nodes = std::move(nodes);
    rebuildItems();
    refresh();
}

// ---- Node changes ------------------------------------------------------------------------------

void CanvasPage::appendNode(std::shared_ptr<CanvasNodeModel> node)
{
    m_state.nodes.append(node);
    createItem(node);
    refresh();
    autoSaveCanvas();
}

void CanvasPage::nodeChanged(CanvasNodeModel& node)
{
    m_encoded.remove(&node);
    if (CanvasNodeItem* item = m_items.value(&node))
        item->syncFromModel();
    autoSaveCanvas();
}

std::shared_ptr<CanvasNodeModel> CanvasPage::takeNode(const CanvasNodeModel* node)
{
    const auto found = std::find_if(m_state.nodes.begin(), m_state.nodes.end(),
                                    [node](const auto& candidate) { return candidate.get() == node; });
    if (found == m_state.nodes.end())
        return nullptr;
    std::shared_ptr<CanvasNodeModel> taken = *found;
    m_state.nodes.erase(found);
    return taken;
}

void CanvasPage::bringToFront(const CanvasNodeModel* node)
{
    std::shared_ptr<CanvasNodeModel> moved = takeNode(node);
    if (!moved)
        return;
    m_state.nodes.append(moved);
    if (CanvasNodeItem* item = m_items.value(node))
        item->setZValue(m_nextZ++); // above every other item, as it is last in the list
    autoSaveCanvas();
}

void CanvasPage::deleteNode(const CanvasNodeModel* node)
{
    if (!takeNode(node))
        return;
    removeItem(node);
    refresh();
    autoSaveCanvas();
}

void CanvasPage::addMarkdownNode(std::optional<QPointF> position)
{
    const QPointF at = position.value_or(canvas_geometry::newNodePosition(viewport(), QSizeF(size())));
    m_view->setFocus();
    appendNode(std::make_shared<CanvasNoteModel>(std::nullopt, at, QSizeF(400, 300), QString(), true));
}

void CanvasPage::addCommandNode(std::optional<QPointF> position)
{
    const QPointF at = position.value_or(canvas_geometry::newNodePosition(viewport(), QSizeF(size())));
    auto group = std::make_shared<CommandGroup>(newUuid(), tr("New Command Group"));
    group->addTask(std::make_shared<CommandTask>(newUuid(), tr("Task 1"), QStringLiteral("echo \"Hello benchLoft\""),
                                                 QStringLiteral("/")));
    appendNode(std::make_shared<CanvasCommandModel>(std::nullopt, at, QSizeF(350, 250), std::move(group)));
}

// ---- Menus -------------------------------------------------------------------------------------

QFuture<void> CanvasPage::showCanvasContextMenu(const QPoint& globalPos)
{
    const QPointF click = canvas_geometry::toCanvas(viewport(), QPointF(m_view->viewport()->mapFromGlobal(globalPos)));
    QPointer<CanvasPage> self(this);
    const QList<ContextMenuItem> items{
        {tr("Add Command"), theme::glyph::command,
         [self, click] {
             if (self)
                 self->addCommandNode(click);
         }},
        {tr("Add Markdown"), theme::glyph::note,
         [self, click] {
             if (self)
                 self->addMarkdownNode(click);
         }},
        {tr("New Canvas"), theme::glyph::add,
         [self] {
             if (self)
                 self->newCanvas();
         }},
    };
    return showContextActionMenu(this, items, globalPos);
}

QFuture<void> CanvasPage::showNodeContextMenu(const QPoint& globalPos, const std::shared_ptr<CanvasNodeModel>& node)
{
    QPointer<CanvasPage> self(this);
    const CanvasNodeModel* key = node.get();
    const QList<ContextMenuItem> items{
        {tr("Bring to Front"), theme::glyph::bringToFront,
         [self, key] {
             if (self)
                 self->bringToFront(key);
         }},
        {tr("Delete"), theme::glyph::deleteItem,
         [self, key] {
             if (self)
                 self->deleteNode(key);
         },
         true},
    };
    return showContextActionMenu(this, items, globalPos);
}

// ---- View --------------------------------------------------------------------------------------

void CanvasPage::centerCanvas()
{
    if (m_state.nodes.isEmpty()) {
        setViewport(canvas_geometry::defaultViewport());
        return;
    }
    std::vector<QRectF> rects;
    rects.reserve(m_state.nodes.size());
    for (const auto& node : std::as_const(m_state.nodes))
        rects.emplace_back(node->position, node->size);
    setViewport(canvas_geometry::centered(viewport(), rects, QSizeF(size())));
    autoSaveCanvas();
}

void CanvasPage::newCanvas()
{
    ++m_generation;
    ++m_loadToken; // a load still running is for the canvas left behind
    m_state.isLoading = false;
    m_state.currentCanvasId.reset();
    m_state.currentCanvasName = untitled;
    m_state.nodes.clear();
    rebuildItems();
    setViewport(canvas_geometry::defaultViewport());
    refresh();
}

void CanvasPage::setCanvasId(std::optional<qint64> canvasId)
{
    if (canvasId == m_canvasId)
        return;
    m_canvasId = canvasId;
    ++m_generation;
    m_state.currentCanvasId = canvasId;
    if (canvasId) {
        loadCanvas(*canvasId);
        return;
    }
    ++m_loadToken;
    m_state.isLoading = false;
    m_state.nodes.clear();
    m_state.currentCanvasName = untitled;
    rebuildItems();
    refresh();
}

// ---- Saving ------------------------------------------------------------------------------------

void CanvasPage::saveCanvas(bool notify)
{
    if (m_state.currentCanvasId) {
        writeSave(m_state.currentCanvasName, false, notify);
        return;
    }
    QPointer<CanvasPage> self(this);
    SaveCanvasDialog::open(this, m_state.currentCanvasName,
                           [self, notify](std::optional<SaveCanvasDialog::Result> result) {
                               if (self && result)
                                   self->writeSave(result->name, result->repack, notify);
                           });
}

void CanvasPage::autoSaveCanvas()
{
    if (m_state.currentCanvasId)
        saveCanvas(false);
}

void CanvasPage::writeSave(const QString& name, bool repack, bool notify)
{
    CanvasSaveRequest request;
    request.canvasId = m_state.currentCanvasId;
    request.name = name;
    request.repack = repack;
    const Viewport view = viewport();
    request.viewportX = view.x;
    request.viewportY = view.y;
    request.viewportScale = view.scale;
    request.items.reserve(m_state.nodes.size());
    for (const auto& node : std::as_const(m_state.nodes)) {
        auto cached = m_encoded.find(node.get());
        if (cached == m_encoded.end())
            cached = m_encoded.insert(node.get(), canvas_codec::encodeNode(*node));
        request.items.append(*cached);
    }

    const quint64 generation = m_generation;
    emit saveRequested();
    m_service.saveCanvas(request)
        .then(this,
              [this, generation, name, notify](qint64 canvasId) {
                  // A save of the canvas the page has since left must not pull the page back to it.
                  if (generation != m_generation)
                      return;
                  m_state.currentCanvasId = canvasId;
                  m_state.currentCanvasName = name;
                  refresh();
                  if (notify)
                      SnackBar::show(this, tr("Canvas saved!"));
                  emit saved(canvasId);
              })
        .onFailed(this, [](const std::exception& error) { logError("Error saving canvas: ", error); })
        .onFailed(this, [] { logError("Error saving canvas: ", std::current_exception()); });
}

void CanvasPage::shareCanvas()
{
    SnackBar::show(this, tr("Share coming soon!"));
}

// ---- Loading -----------------------------------------------------------------------------------

void CanvasPage::loadCanvas(qint64 canvasId)
{
    const quint64 token = ++m_loadToken;
    m_state.isLoading = true;
    refresh();
    const auto finish = [this, token] {
        m_state.isLoading = false;
        refresh();
        emit loadFinished();
    };
    m_service.loadCanvas(canvasId)
        .then(this,
              [this, token, finish](const std::optional<LoadedCanvas>& loaded) {
                  if (token != m_loadToken)
                      return; // the page moved on to another canvas meanwhile
                  runLoggingErrors("Error loading canvas: ", [&] {
                      if (!loaded)
                          return;
                      m_state.currentCanvasName = loaded->canvas.name;
                      setViewport(
                          Viewport{loaded->canvas.viewportX, loaded->canvas.viewportY, loaded->canvas.viewportScale});
                      m_state.nodes.clear();
                      for (const CanvasItem& item : loaded->items) {
                          if (std::shared_ptr<CanvasNodeModel> node = canvas_codec::decodeItem(item))
                              m_state.nodes.append(std::move(node));
                      }
                      rebuildItems();
                  });
                  finish();
              })
        .onFailed(this, [this, token, finish] {
            if (token != m_loadToken)
                return;
            logError("Error loading canvas: ", std::current_exception());
            finish();
        });
}

// ---- Dropped images ----------------------------------------------------------------------------

void CanvasPage::onDragDone(const QStringList& paths, const QPointF& windowPosition)
{
    if (m_state.isLoading)
        return; // the spinner is no drop target
    const QPointF local = m_view->viewport()->mapFrom(window(), windowPosition.toPoint());
    processDroppedFiles(paths, canvas_geometry::toCanvas(viewport(), local));
}

QFuture<void> CanvasPage::processDroppedFiles(const QStringList& paths, const QPointF& start)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    processDrop(paths, 0, std::make_shared<canvas_geometry::DropLayout>(start), promise);
    return future;
}

// One file at a time, in order: the next is read once the previous one's node is on the canvas,
// so the layout cursor only ever moves forward on the UI thread.
void CanvasPage::processDrop(const QStringList& paths, qsizetype index, const std::shared_ptr<void>& layout,
                             const std::shared_ptr<QPromise<void>>& promise)
{
    while (index < paths.size() && !isImageName(paths[index]))
        ++index;
    if (index >= paths.size()) {
        promise->finish();
        return;
    }
    const QString path = paths[index];
    runInPool([path] { return readDroppedImage(path); })
        .then(this,
              [this, paths, index, layout, promise](const DroppedImage& image) {
                  runLoggingErrors("Error adding image: ", [&] {
                      if (!image.copyError.isEmpty())
                          logError("Error copying image to local directory: ", Error(image.copyError));
                      const QSizeF size = canvas_geometry::fitDroppedImage(image.pixels);
                      const QPointF at = std::static_pointer_cast<canvas_geometry::DropLayout>(layout)->place(size);
                      appendNode(std::make_shared<CanvasImageModel>(std::nullopt, at, size, image.path));
                  });
                  processDrop(paths, index + 1, layout, promise);
              })
        .onFailed(this, [this, paths, index, layout, promise] {
            logError("Error loading image dimensions: ", std::current_exception());
            processDrop(paths, index + 1, layout, promise);
        });
}

} // namespace benchloft
