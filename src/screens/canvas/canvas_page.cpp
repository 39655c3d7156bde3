#include "canvas_page.h"

#include "canvas_file_dialogs.h"
#include "canvas_find_bar.h"
#include "canvas_geometry.h"
#include "canvas_view.h"
#include "command_node_item.h"
#include "image_node_item.h"
#include "note_node_item.h"
#include "save_canvas_dialog.h"

#include "components/bubble_dialog.h"
#include "components/busy_indicator.h"
#include "components/canvas_floating_bar.h"
#include "components/context_action_menu.h"
#include "components/drop_shadow.h"
#include "components/pill_button.h"
#include "components/snack_bar.h"
#include "components/theme.h"
#include "core/error.h"
#include "screens/command_group_actions.h"
#include "services/canvas/canvas_document.h"
#include "services/canvas/copied_images.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_task.h"
#include "services/common/dropped_files.h"
#include "services/common/image_cache.h"
#include "services/common/run_in_pool.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmapCache>
#include <QShortcut>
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
    // Checked before opening: a FIFO or a device would block the read for ever, and a huge file
    // would be read whole into memory.
    const QFileInfo info(path);
    if (!info.isFile())
        throw Error(QStringLiteral("cannot read %1: not a regular file").arg(path));
    if (info.size() > DroppedFiles::maxFileBytes)
        throw Error(QStringLiteral("cannot read %1: larger than %2 MiB")
                        .arg(path)
                        .arg(DroppedFiles::maxFileBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // The file may have grown since it was looked at: never read past the limit.
    const QByteArray bytes = file.read(DroppedFiles::maxFileBytes + 1);
    if (bytes.size() > DroppedFiles::maxFileBytes)
        throw Error(QStringLiteral("cannot read %1: larger than %2 MiB")
                        .arg(path)
                        .arg(DroppedFiles::maxFileBytes / (1024 * 1024)));
    // Only the size is needed here: the node decodes its picture at the size it is drawn.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize pixels = reader.size();
    if (pixels.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        pixels.transpose();
    if (!pixels.isValid() || pixels.isEmpty())
        throw Error(QStringLiteral("cannot decode %1").arg(path));
    DroppedImage result{QSizeF(pixels), path, {}};
    try {
        // The bytes just read, not the file again: what is copied is what was measured.
        result.path = copied_images::writeIn(info.fileName(), bytes);
    } catch (const std::exception& error) {
        result.copyError = QString::fromUtf8(error.what());
    }
    return result;
}

// Between the chrome at the top and the recenter button.
constexpr int topGap = 14;
// How far the shadows of the main screen's chrome reach below its safe area, and those of the
// page's own floating widgets around them.
constexpr int chromeShadowReach = 32;
constexpr int shadowReach = 28;

} // namespace

CanvasPage::CanvasPage(CanvasDocument& document, DroppedFiles& droppedFiles, ImageCache& pictures, QWidget* parent)
    : Page(parent), m_document(document), m_droppedFiles(droppedFiles), m_imageCache(&pictures)
{
    setObjectName(QStringLiteral("canvasPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::background);
    setPalette(palette);

    m_scene = new QGraphicsScene(this);
    // An index of where items are: a frame or a pan step at zoom 1 asks for the few items in
    // view, and a flat list of 10,000 costs more to scan than a moved item costs to re-index.
    m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    m_scene->setBackgroundBrush(theme::background);
    m_view = new CanvasView(m_scene, this);
    m_view->setObjectName(QStringLiteral("canvasView"));
    // Items are cached as pixmaps: each that shows the picture must be told to draw again, not
    // just the scene. The cache is the application's: pictures of other pages arrive here too.
    connect(m_imageCache, &ImageCache::loaded, this, [this](const QString& path) {
        m_items.forEach([&path](CanvasNodeItem* item) {
            if (item->waitsForPicture(path))
                item->update();
        });
    });
    // The cards' pixmaps share Qt's pixmap cache: room for a screenful of cards several times
    // over (at 4 bytes a pixel), so the cards in view stay cached while the view changes.
    const int wantedKb = 64 * 1024;
    if (QPixmapCache::cacheLimit() < wantedKb)
        QPixmapCache::setCacheLimit(wantedKb);

    m_hint = new QLabel(tr("Right click to add notes or commands,\nor Drag & Drop images here!"), this);
    m_hint->setObjectName(QStringLiteral("emptyHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setFont(theme::font(24, QFont::DemiBold));
    theme::setTextColor(m_hint, theme::pageHint);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_recenter = new PillButton(theme::glyph::recenter, QString(), this);
    m_recenter->setObjectName(QStringLiteral("recenterButton"));
    m_recenter->setToolTip(tr("Recenter Canvas"));
    m_recenter->setFill(theme::floatingButton);
    m_recenter->setHoverFill(theme::white);
    m_recenter->setForeground(theme::textGrey);
    m_recenter->setPadding(0, 44);
    m_recenter->setIconSize(22);
    theme::addShadow(m_recenter, 14, 3, 36);
    connect(m_recenter, &QAbstractButton::clicked, this,
            [this] { runLoggingErrors("Error recentering canvas: ", [this] { centerCanvas(); }); });

    m_busy = new BusyIndicator(this);
    m_busy->hide();

    m_findBar = new CanvasFindBar(m_document, this);
    connect(m_findBar, &CanvasFindBar::currentChanged, this, &CanvasPage::showHit);
    connect(m_findBar, &CanvasFindBar::closed, this, [this] {
        layoutChildren();
        m_view->setFocus(Qt::ShortcutFocusReason);
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &CanvasPage::openFind);

    connect(m_view, &CanvasView::viewportChanged, this,
            [this](const Viewport& viewport) { m_document.setViewport(viewport); });
    connect(m_view, &CanvasView::contextMenuRequested, this, [this](QGraphicsItem* item, const QPoint& globalPos) {
        runLoggingErrors("Error opening menu: ", [&] {
            if (auto* node = dynamic_cast<CanvasNodeItem*>(item))
                showNodeContextMenu(globalPos, node->sharedModel());
            else
                showCanvasContextMenu(globalPos);
        });
    });
    connect(m_view, &CanvasView::deleteRequested, this,
            [this] { runLoggingErrors("Error deleting nodes: ", [this] { deleteSelection(); }); });
    connect(m_view, &CanvasView::filesDropped, this, [this](const QStringList& paths, const QPointF& position) {
        runLoggingErrors("Error receiving dropped files: ", [&] {
            // Canvas bundles go where every window drop goes, which opens them; pictures stay here.
            QStringList bundles;
            std::copy_if(paths.cbegin(), paths.cend(), std::back_inserter(bundles), canvas_file_dialogs::isBundlePath);
            if (!bundles.isEmpty())
                m_droppedFiles.deliver(bundles, m_view->viewport()->mapTo(window(), position.toPoint()));
            if (!m_document.isLoading())
                processDroppedFiles(paths, canvas_geometry::toCanvas(viewport(), position));
        });
    });
    connect(&droppedFiles, &DroppedFiles::filesDropped, this,
            [this](const QStringList& paths, const QPointF& position) {
                runLoggingErrors("Error receiving dropped files: ", [&] { onDragDone(paths, position); });
            });

    // The document is what the page shows; the page follows it.
    connect(&m_document, &CanvasDocument::replaced, this, [this] {
        rebuildItems();
        m_view->setCanvasViewport(m_document.viewport());
        refresh();
    });
    connect(&m_document, &CanvasDocument::loadingChanged, this, &CanvasPage::refresh);
    connect(&m_document, &CanvasDocument::nodeAdded, this, [this](const std::shared_ptr<CanvasNodeModel>& node) {
        createItem(node, m_nextZ++);
        refresh();
    });
    connect(&m_document, &CanvasDocument::nodeRemoved, this, [this](const CanvasNodeModel* node) {
        removeItem(node);
        refresh();
    });
    connect(&m_document, &CanvasDocument::nodeRaised, this, &CanvasPage::raiseItem);
    connect(&m_document, &CanvasDocument::nodesRestored, this, [this] {
        rebuildItems();
        refresh();
    });
    connect(&m_document, &CanvasDocument::saved, this, [this](qint64, bool announce) {
        refresh();
        if (announce)
            SnackBar::showMessage(this, tr("Canvas saved!"));
    });
    connect(&m_document, &CanvasDocument::vanished, this, [this] {
        refresh();
        askToSaveAsNew();
    });

    rebuildItems();
    m_view->setCanvasViewport(m_document.viewport());
    refresh();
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
    // The recenter button goes in the free part of the top band beside the chrome when there is
    // room, else below the chrome.
    const QSize recenter = m_recenter->sizeHint();
    const QRect band = safeArea().topBandFree;
    if (band.width() >= recenter.width() + 24 && band.height() >= recenter.height())
        m_recenter->move(band.right() - recenter.width() - 12, band.center().y() - recenter.height() / 2);
    else
        m_recenter->move(width() - recenter.width() - 24, safeArea().margins.top() + topGap);
    if (m_findBar->isVisible()) {
        // Centred below the chrome, like the failure notices, and never wider than the page.
        const int width = std::min(m_findBar->sizeHint().width() + 120, this->width() - 48);
        m_findBar->setGeometry((this->width() - width) / 2, safeArea().margins.top() + topGap, width,
                               m_findBar->sizeHint().height());
    }
    const QSize busy = m_busy->sizeHint();
    m_busy->setGeometry(QRect(QPoint((width() - busy.width()) / 2, (height() - busy.height()) / 2), busy));

    // Keep the viewport clear of everything floating over it (the chrome, the bar, the recenter
    // button and their shadows): overlapped, a pan would repaint the whole view.
    int top = safeArea().margins.top() > 0 ? safeArea().margins.top() + chromeShadowReach : 0;
    int bottom = 0;
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Shadows follow their widgets only once shown: each widget counts with its shadow's reach.
        if (!child || child == m_view || child == m_hint || child == m_busy || !child->isVisibleTo(this) ||
            child->isWindow() || qobject_cast<DropShadow*>(child))
            continue;
        const QRect box = child->geometry().adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach);
        if (box.center().y() < height() / 2)
            top = std::max(top, box.bottom() + 1);
        else
            bottom = std::max(bottom, height() - box.top());
    }
    m_view->setChromeMargins(QMargins(0, std::min(top, height() / 3), 0, std::min(bottom, height() / 3)));
}

void CanvasPage::safeAreaChanged()
{
    layoutChildren();
}

Viewport CanvasPage::viewport() const
{
    return m_document.viewport();
}

void CanvasPage::setViewport(const Viewport& viewport)
{
    m_document.setViewport(viewport);
    m_view->setCanvasViewport(viewport);
}

double CanvasPage::currentScale() const
{
    return viewport().scale;
}

// ---- The view's composition -------------------------------------------------------------------

void CanvasPage::refresh()
{
    const bool loading = m_document.isLoading();
    m_view->setVisible(!loading);
    m_busy->setVisible(loading);
    m_hint->setVisible(!loading && m_document.nodes().isEmpty());
    m_recenter->setVisible(!loading);
    const bool hasContent = !m_document.nodes().isEmpty() || m_document.id().has_value();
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
        // In place before the viewport's margins are worked out from it.
        m_bar->adjustSize();
        m_bar->place();
        m_bar->raise();
        m_recenter->raise();
    }
    layoutChildren();
}

CanvasNodeItem* CanvasPage::createItem(const std::shared_ptr<CanvasNodeModel>& node, qreal z)
{
    if (!m_callbacks) {
        NodeCallbacks callbacks;
        callbacks.onUpdate = [this](CanvasNodeModel& model) { nodeChanged(model); };
        // A drag raises its node as it starts; the drag as a whole is the step to undo.
        callbacks.onBringToFront = [this](CanvasNodeModel& model) { return m_document.bringToFront(model, false); };
        callbacks.onGestureEnd = [this](const QList<CanvasDocument::FrameChange>& changes) {
            m_document.framesChanged(changes);
        };
        callbacks.onTextEdited = [this](CanvasNoteModel& note, const QString& before) {
            // The text came from the note's own editor: only its frame may need to follow (a full
            // sync would measure the whole text again, on every key of a long note).
            if (CanvasNodeItem* item = m_items.value(&note))
                item->syncFrame();
            m_document.noteTextChanged(note, before);
        };
        callbacks.onDelete = [this](CanvasNodeModel& model) { m_document.removeNode(model); };
        callbacks.getScale = [this] { return currentScale(); };
        callbacks.onRunSnippet = [this](const QString& code) {
            command_group_actions::runSnippet(this, CommandService::instance(), code);
        };
        m_callbacks = std::make_unique<const NodeCallbacks>(callbacks);
        callbacks.onDelete = nullptr; // images are deleted through the node menu only
        m_imageCallbacks = std::make_unique<const NodeCallbacks>(std::move(callbacks));
    }

    CanvasNodeItem* item = nullptr;
    switch (node->kind()) {
    case CanvasNodeModel::Kind::Note:
        item = new NoteNodeItem(std::static_pointer_cast<CanvasNoteModel>(node), *m_callbacks, m_imageCache);
        break;
    case CanvasNodeModel::Kind::Command: {
        // The card observes its group itself and reports every change of it as a change of the node.
        item = new CommandNodeItem(std::static_pointer_cast<CanvasCommandModel>(node), *m_callbacks);
        break;
    }
    case CanvasNodeModel::Kind::Image:
        item = new ImageNodeItem(std::static_pointer_cast<CanvasImageModel>(node), *m_imageCallbacks, m_imageCache);
        break;
    }
    if (!item)
        return nullptr;
    if (z != 0) // the default; setting it costs a good part of a small item
        item->setZValue(z);
    m_scene->addItem(item);
    m_items.add(item);
    return item;
}

void CanvasPage::removeItem(const CanvasNodeModel* node)
{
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
    const auto& nodes = m_document.nodes();
    if (!m_items.isEmpty()) {
        QSet<const CanvasNodeModel*> present;
        present.reserve(nodes.size());
        for (const auto& node : nodes)
            present.insert(node.get());
        const QList<const CanvasNodeModel*> shown = m_items.nodes();
        for (const CanvasNodeModel* node : shown) {
            if (!present.contains(node))
                removeItem(node);
        }
    }
    // The first items of a page all stay at z 0 and stack in the order they are added, which is
    // the list's; the items raised or added later go above them.
    const bool fresh = m_items.isEmpty();
    if (fresh)
        m_items.reserve(nodes.size());
    m_nextZ = 0;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // Nodes lie wherever they were loaded: asking for one a few cards ahead hides most of the
        // wait for each node's first read, a good part of building a large canvas.
        if (constexpr qsizetype ahead = 4; i + ahead < nodes.size())
            __builtin_prefetch(nodes.at(i + ahead).get());
        const auto& node = nodes.at(i);
        if (CanvasNodeItem* item = fresh ? nullptr : m_items.value(node.get())) {
            item->syncFromModel();
            item->setZValue(m_nextZ++);
        } else {
            createItem(node, fresh ? 0 : m_nextZ++);
        }
    }
    if (fresh)
        m_nextZ = 1;
}

// ---- Node changes ------------------------------------------------------------------------------

void CanvasPage::nodeChanged(CanvasNodeModel& node)
{
    // The item drew itself again if its content changed; a move alone keeps its cached pixmap.
    if (CanvasNodeItem* item = m_items.value(&node))
        item->syncFrame();
    m_document.nodeChanged(node);
}

void CanvasPage::raiseItem(const CanvasNodeModel* node)
{
    if (CanvasNodeItem* item = m_items.value(node))
        item->setZValue(m_nextZ++); // above every other item, as it is last in the list
}

void CanvasPage::addMarkdownNode(std::optional<QPointF> position)
{
    const QPointF at = position.value_or(canvas_geometry::newNodePosition(viewport(), QSizeF(size())));
    auto note = std::make_shared<CanvasNoteModel>(std::nullopt, at, QSizeF(400, 300), QString(), true);
    m_document.appendNode(note);
    takeKeyboard(note.get());
}

void CanvasPage::addCommandNode(std::optional<QPointF> position)
{
    const QPointF at = position.value_or(canvas_geometry::newNodePosition(viewport(), QSizeF(size())));
    auto group = std::make_shared<CommandGroup>(newUuid(), tr("New Command Group"));
    group->addTask(std::make_shared<CommandTask>(newUuid(), tr("Task 1"), QStringLiteral("echo \"Hello benchLoft\""),
                                                 QStringLiteral("/")));
    auto node = std::make_shared<CanvasCommandModel>(std::nullopt, at, QSizeF(350, 250), std::move(group));
    m_document.appendNode(node);
    takeKeyboard(node.get());
}

// A node the user just added is what they work on next: a note's editor gets the keys, and no
// other note keeps them (its caret would stay and take what is typed).
void CanvasPage::takeKeyboard(const CanvasNodeModel* node)
{
    m_view->setFocus(Qt::OtherFocusReason);
    if (auto* note = qgraphicsitem_cast<NoteNodeItem*>(m_items.value(node)))
        note->focusEditor();
    else
        m_scene->setFocusItem(nullptr);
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
        {tr("Open Canvas…"), theme::glyph::canvas,
         [self] {
             if (self)
                 self->openCanvasFile();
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
                 self->m_document.bringToFront(*key);
         }},
        {tr("Delete"), theme::glyph::deleteItem,
         [self, key] {
             if (self)
                 self->m_document.removeNode(*key);
         },
         true},
    };
    return showContextActionMenu(this, items, globalPos);
}

// ---- View --------------------------------------------------------------------------------------

void CanvasPage::centerCanvas()
{
    const auto& nodes = m_document.nodes();
    if (nodes.isEmpty()) {
        setViewport(canvas_geometry::defaultViewport());
        return;
    }
    std::vector<QRectF> rects;
    rects.reserve(nodes.size());
    for (const auto& node : nodes)
        rects.emplace_back(node->position, node->size);
    setViewport(canvas_geometry::centered(viewport(), rects, QSizeF(size())));
    m_document.autoSave();
}

QList<const CanvasNodeModel*> CanvasPage::selectedNodes() const
{
    QList<const CanvasNodeModel*> selected;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        if (auto* node = dynamic_cast<CanvasNodeItem*>(item))
            selected.append(&node->model());
    }
    return selected;
}

void CanvasPage::deleteSelection()
{
    const QList<const CanvasNodeModel*> selected = selectedNodes();
    if (!selected.isEmpty())
        m_document.removeNodes(selected);
}

void CanvasPage::zoomCanvas(CanvasZoom zoom)
{
    // The viewport is the part of the page the chrome leaves free: what "fit" fits into.
    const QRectF free(m_view->viewport()->rect());
    if (zoom == CanvasZoom::ActualSize) {
        // Zoom 1 about the centre of the free part, which stays over the same canvas point.
        setViewport(canvas_geometry::zoomedAbout(viewport(), 1.0 / viewport().scale, free.center()));
        m_document.autoSave();
        return;
    }
    std::vector<QRectF> rects;
    if (zoom == CanvasZoom::FitSelection) {
        for (const CanvasNodeModel* node : selectedNodes())
            rects.emplace_back(node->position, node->size);
    } else {
        for (const auto& node : m_document.nodes())
            rects.emplace_back(node->position, node->size);
    }
    if (rects.empty())
        return;
    setViewport(canvas_geometry::fitted(rects, free));
    m_document.autoSave();
}

void CanvasPage::openFind()
{
    if (m_document.isLoading())
        return;
    m_findBar->open();
    layoutChildren();
}

void CanvasPage::showHit(const CanvasNodeModel* node)
{
    CanvasNodeItem* item = node ? m_items.value(node) : nullptr;
    if (!item)
        return;
    m_scene->clearSelection();
    item->select(true);
    // Into the part of the page the chrome and the find bar leave free.
    setViewport(
        canvas_geometry::showing(viewport(), QRectF(node->position, node->size), QRectF(m_view->viewport()->rect())));
}

void CanvasPage::newCanvas()
{
    m_document.newCanvas();
}

void CanvasPage::openCanvas(std::optional<qint64> canvasId)
{
    if (canvasId)
        m_document.open(*canvasId);
    else
        m_document.newCanvas();
}

// ---- Saving ------------------------------------------------------------------------------------

void CanvasPage::saveCanvas(bool notify)
{
    if (m_document.id()) {
        m_document.save(m_document.name(), false, notify);
        return;
    }
    QPointer<CanvasPage> self(this);
    SaveCanvasDialog::open(this, m_document.name(), [self, notify](std::optional<SaveCanvasDialog::Result> result) {
        if (self && result)
            self->m_document.save(result->name, result->repack, notify);
    });
}

void CanvasPage::askToSaveAsNew()
{
    if (!isVisible())
        return; // the notice said it; the next save asks for a name
    const QPointer<CanvasPage> self(this);
    BubbleDialog::open(this,
                       {tr("Canvas no longer exists"),
                        tr("\"%1\" was deleted while open. Save what you see as a new canvas?").arg(m_document.name()),
                        QString(), tr("Save as New"), theme::seed},
                       [self](const QString&) {
                           if (self)
                               self->saveCanvas(true);
                       });
}

void CanvasPage::shareCanvas()
{
    QPointer<CanvasPage> self(this);
    canvas_file_dialogs::showShare(this, m_document.name(), [self](const QString& path) {
        if (self)
            self->shareTo(path);
    });
}

QFuture<void> CanvasPage::shareTo(const QString& path)
{
    QPointer<CanvasPage> self(this);
    // Failures and pictures left out reach the user as notices from the document. The page may be
    // gone (a tab switch) before the bundle is written; the document is not.
    return m_document.exportTo(path)
        .then(&m_document,
              [self](const CanvasExportResult& result) {
                  if (self)
                      SnackBar::showMessage(self, tr("Canvas shared as %1").arg(QFileInfo(result.path).fileName()));
              })
        .onFailed([] {});
}

void CanvasPage::openCanvasFile()
{
    QPointer<CanvasPage> self(this);
    canvas_file_dialogs::showOpen(this, [self](const QString& path) {
        if (self)
            self->m_document.openBundle(path).onFailed([] { return qint64(0); });
    });
}

// ---- Dropped images ----------------------------------------------------------------------------

void CanvasPage::onDragDone(const QStringList& paths, const QPointF& windowPosition)
{
    if (m_document.isLoading())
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
    runInPool(m_droppedFiles.readQueue(), [path] { return readDroppedImage(path); })
        .then(this,
              [this, paths, index, layout, promise](const DroppedImage& image) {
                  runLoggingErrors("Error adding image: ", [&] {
                      if (!image.copyError.isEmpty())
                          logError("Error copying image to local directory: ", Error(image.copyError));
                      const QSizeF size = canvas_geometry::fitDroppedImage(image.pixels);
                      const QPointF at = std::static_pointer_cast<canvas_geometry::DropLayout>(layout)->place(size);
                      m_document.appendNode(std::make_shared<CanvasImageModel>(std::nullopt, at, size, image.path));
                  });
                  processDrop(paths, index + 1, layout, promise);
              })
        .onFailed(this, [this, paths, index, layout, promise] {
            logError("Error loading image dimensions: ", std::current_exception());
            processDrop(paths, index + 1, layout, promise);
        });
}

} // namespace benchloft
