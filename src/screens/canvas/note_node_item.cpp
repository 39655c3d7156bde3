#include "note_node_item.h"

#include "components/theme.h"
#include "core/error.h"
#include "services/common/image_cache.h"
#include "services/common/run_in_pool.h"
#include "services/markdown/markdown_renderer.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <utility>

namespace benchloft {

namespace {

// Above this many characters a preview is laid out off the UI thread (a screenful of Markdown
// lays out in a few milliseconds; a megabyte takes seconds).
constexpr qsizetype backgroundLayoutChars = 16 * 1024;

// The editor is borderless: no focus frame around the text. It edits plain text, one line per
// block: Return always starts a new block. (The rich-text control's own Return turns a Return in an
// empty block into a change of that block's format, so a blank line typed was never stored; and
// Shift+Return would put a line separator into text that is stored as plain lines.)
class NoteEditor : public QGraphicsTextItem {
public:
    using QGraphicsTextItem::QGraphicsTextItem;

protected:
    // Undo and redo are the canvas's (one history of every change, text included): the editor
    // keeps no stack of its own and lets those keys through to the canvas's shortcuts.
    bool sceneEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
                event->ignore();
                return true;
            }
        }
        return QGraphicsTextItem::sceneEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
            event->ignore();
            return;
        }
        const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (lineBreak && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            QTextCursor cursor = textCursor();
            cursor.insertBlock();
            setTextCursor(cursor);
            event->accept();
            return;
        }
        QGraphicsTextItem::keyPressEvent(event);
    }

public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        QStyleOptionGraphicsItem plain(*option);
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // Only the lines the body shows are drawn: the text item is asked for all of itself, and a
        // long note holds far more than a body shows.
        if (auto* clip = qgraphicsitem_cast<QGraphicsRectItem*>(parentItem()))
            plain.exposedRect &= mapRectFromParent(clip->rect());
        QGraphicsTextItem::paint(painter, &plain, widget);
    }
};

} // namespace

NoteNodeItem::NoteNodeItem(std::shared_ptr<CanvasNoteModel> model, const NodeCallbacks& callbacks, ImageCache* cache)
    : CanvasNodeItem(std::move(model), callbacks), m_cache(cache)
{
    // Focus is given once the item is in its scene: an item outside one only notes it.
    if (note().isEditing)
        createEditor(false);
}

void NoteNodeItem::focusEditor()
{
    if (!m_editor) {
        note().isEditing = true;
        m_scroll = 0;
        createEditor(false);
        update();
    }
    if (QGraphicsScene* scene = this->scene())
        scene->setFocusItem(m_editor, Qt::OtherFocusReason);
}

NoteNodeItem::~NoteNodeItem() = default;

QRectF NoteNodeItem::bodyRect() const
{
    const QRectF card = cardRect();
    return QRectF(card.left(), card.top() + headerHeight, card.width(), std::max(0.0, card.height() - headerHeight));
}

QRectF NoteNodeItem::editOptionRect() const
{
    const QRectF card = cardRect();
    const double width = 84;
    return QRectF(card.center().x() - width, card.top() + 8, width, 28);
}

QRectF NoteNodeItem::previewOptionRect() const
{
    const QRectF edit = editOptionRect();
    return edit.translated(edit.width(), 0);
}

QRectF NoteNodeItem::deleteButtonRect() const
{
    const QRectF card = cardRect();
    return QRectF(card.right() - 40, card.top() + 8, 28, 28);
}

void NoteNodeItem::syncFromModel()
{
    CanvasNodeItem::syncFromModel();
    if (note().isEditing && !m_editor)
        createEditor(false);
    else if (!note().isEditing && m_editor)
        destroyEditor();
    if (m_editor) {
        // A model whose text moved on without the editor (replaced from outside) wins.
        if (m_editor->document()->toPlainText() != note().content)
            m_editor->setPlainText(note().content);
        layoutEditor();
    }
}

void NoteNodeItem::createEditor(bool focus)
{
    m_editorClip = new QGraphicsRectItem(this);
    m_editorClip->setPen(Qt::NoPen);
    m_editorClip->setFlag(ItemClipsChildrenToShape);
    m_editor = new NoteEditor(m_editorClip);
    m_editor->setFont(theme::font(14));
    m_editor->setDefaultTextColor(theme::textDark);
    m_editor->setTextInteractionFlags(Qt::TextEditorInteraction);
    m_editor->document()->setDocumentMargin(0);
    m_editor->setPlainText(note().content);
    QTextCursor all(m_editor->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat lines;
    lines.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(lines);
    m_editor->document()->setUndoRedoEnabled(false);
    QObject::connect(m_editor->document(), &QTextDocument::contentsChanged, m_editor->document(), [this] {
        const QString text = m_editor->document()->toPlainText();
        if (text == note().content)
            return; // a format change, or the model's own text set back
        const QString before = std::exchange(note().content, text);
        keepCursorVisible();
        update();
        runLoggingErrors("Error updating note: ", [&] {
            if (m_callbacks->onTextEdited)
                m_callbacks->onTextEdited(note(), before);
            else
                reportUpdate();
        });
    });
    layoutEditor();
    if (focus)
        m_editor->setFocus();
}

void NoteNodeItem::destroyEditor()
{
    delete m_editorClip; // deletes the editor with it
    m_editorClip = nullptr;
    m_editor = nullptr;
}

void NoteNodeItem::layoutEditor()
{
    const QRectF body = bodyRect();
    m_editorClip->setRect(body);
    m_editor->setTextWidth(std::max(10.0, body.width() - 2 * bodyPadding));
    // A taller body shows more: text scrolled away above must come back rather than leave space
    // below it.
    m_scroll = std::clamp(m_scroll, 0.0, maxScroll());
    m_editor->setPos(body.left() + bodyPadding, body.top() + bodyPadding - m_scroll);
    keepCursorVisible();
}

double NoteNodeItem::maxScroll() const
{
    const double content = m_editor ? m_editor->document()->size().height() : m_preview.height();
    return std::max(0.0, content - (bodyRect().height() - 2 * bodyPadding));
}

void NoteNodeItem::keepCursorVisible()
{
    if (!m_editor)
        return;
    const QRectF body = bodyRect();
    const QTextCursor cursor = m_editor->textCursor();
    const QTextBlock block = cursor.block();
    const QRectF blockRect = m_editor->document()->documentLayout()->blockBoundingRect(block);
    const double top = blockRect.top();
    const double bottom = blockRect.bottom();
    const double visible = body.height() - 2 * bodyPadding;
    double scroll = m_scroll;
    if (top < scroll)
        scroll = top;
    else if (bottom > scroll + visible)
        scroll = bottom - visible;
    scroll = std::max(0.0, scroll);
    if (scroll != m_scroll) {
        m_scroll = scroll;
        m_editor->setPos(body.left() + bodyPadding, body.top() + bodyPadding - m_scroll);
    }
}

void NoteNodeItem::showEditor()
{
    note().isEditing = true;
    m_scroll = 0;
    if (!m_editor)
        createEditor(true);
    update();
    reportUpdate();
}

void NoteNodeItem::showPreview()
{
    if (m_editor)
        note().content = m_editor->document()->toPlainText();
    note().isEditing = false;
    m_scroll = 0;
    destroyEditor();
    update();
    reportUpdate();
}

bool NoteNodeItem::scrollBody(double dy)
{
    const double scroll = std::clamp(m_scroll + dy, 0.0, maxScroll());
    if (scroll == m_scroll)
        return false;
    m_scroll = scroll;
    if (m_editor)
        m_editor->setPos(bodyRect().left() + bodyPadding, bodyRect().top() + bodyPadding - m_scroll);
    update();
    return true;
}

void NoteNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // "Double-click to edit": on the rendered note, away from the header's controls.
    if (event->button() == Qt::LeftButton && !m_editor && bodyRect().contains(event->pos())) {
        event->accept();
        runLoggingErrors("Error switching note: ", [this] {
            showEditor();
            focusEditor();
        });
        return;
    }
    CanvasNodeItem::mouseDoubleClickEvent(event);
}

bool NoteNodeItem::pressControl(QPointF local)
{
    if (deleteButtonRect().contains(local)) {
        runLoggingErrors("Error deleting note: ", [this] { reportDelete(); });
        return true;
    }
    if (editOptionRect().contains(local)) {
        runLoggingErrors("Error switching note: ", [this] { showEditor(); });
        return true;
    }
    if (previewOptionRect().contains(local)) {
        runLoggingErrors("Error switching note: ", [this] { showPreview(); });
        return true;
    }
    if (const std::optional<QString> code = runCodeAt(local)) {
        runLoggingErrors("Error running a snippet: ", [&] {
            if (m_callbacks->onRunSnippet)
                m_callbacks->onRunSnippet(*code);
        });
        return true;
    }
    return false;
}

std::optional<QString> NoteNodeItem::runCodeAt(QPointF local) const
{
    const QRectF body = bodyRect();
    if (m_editor || m_preview.isEmpty() || !body.contains(local))
        return std::nullopt;
    const QPointF inDocument = local - QPointF(body.left() + bodyPadding, body.top() + bodyPadding - m_scroll);
    return markdown::codeOfRunLink(m_preview.anchorAt(inDocument));
}

bool NoteNodeItem::resizeStep(canvas_geometry::Corner corner, double dx, double dy)
{
    if (!applyFrame(canvas_geometry::resizeNote({m_model->position, m_model->size}, corner, dx, dy)))
        return false;
    if (m_editor) {
        // The item's geometry follows in syncFromModel; the editor needs the new body first.
        CanvasNodeItem::syncFromModel();
        layoutEditor();
    }
    return true;
}

void NoteNodeItem::paintNode(QPainter* painter)
{
    if (!paintCard(painter, headerHeight, theme::note))
        return;
    paintHeader(painter);
    if (m_editor) {
        if (m_editor->document()->isEmpty()) {
            painter->setPen(theme::cardHint);
            painter->setFont(theme::font(14));
            const QRectF body = bodyRect().adjusted(bodyPadding, bodyPadding, -bodyPadding, -bodyPadding);
            painter->drawText(body, Qt::AlignLeft | Qt::AlignTop, QObject::tr("Type markdown here..."));
        }
    } else {
        paintPreview(painter);
    }
    paintHandles(painter, theme::white, theme::note);
}

void NoteNodeItem::paintHeader(QPainter* painter) const
{
    const QRectF card = cardRect();
    theme::paintIcon(*painter, QRectF(card.left() + 12, card.top() + 10, 24, 24), theme::glyph::note, 20, theme::note);
    paintToggleOption(painter, editOptionRect().united(previewOptionRect()), QString(), 0, false);
    paintToggleOption(painter, editOptionRect().adjusted(3, 3, -1, -3), QObject::tr("Edit"), theme::glyph::edit,
                      note().isEditing);
    paintToggleOption(painter, previewOptionRect().adjusted(1, 3, -3, -3), QObject::tr("Preview"),
                      theme::glyph::preview, !note().isEditing);
    theme::paintIcon(*painter, deleteButtonRect(), theme::glyph::deleteItem, 20, theme::textMuted);
    painter->setPen(QPen(theme::cardHeaderLine, 1));
    const double y = card.top() + headerHeight - 0.5;
    painter->drawLine(QPointF(card.left(), y), QPointF(card.right(), y));
}

void NoteNodeItem::paintToggleOption(QPainter* painter, const QRectF& rect, const QString& label, char16_t icon,
                                     bool selected) const
{
    const double radius = rect.height() / 2;
    if (label.isEmpty()) { // the track
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::toggleTrack);
        painter->drawRoundedRect(rect, radius, radius);
        return;
    }
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::toggleSelected);
        painter->drawRoundedRect(rect.translated(0, 1), radius, radius);
        painter->setBrush(theme::white);
        painter->drawRoundedRect(rect, radius, radius);
    }
    const QColor colour = selected ? theme::textDark : theme::textMuted;
    const QFont font = theme::font(12, selected ? QFont::DemiBold : QFont::Normal);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
    const double start = rect.center().x() - (16 + 4 + textWidth) / 2;
    theme::paintIcon(*painter, QRectF(start, rect.top(), 16, rect.height()), icon, 14, colour);
    painter->setPen(colour);
    painter->setFont(font);
    painter->drawText(QRectF(start + 20, rect.top(), textWidth + 2, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      label);
}

void NoteNodeItem::paintPreview(QPainter* painter)
{
    const QRectF body = bodyRect();
    const double width = std::max(10.0, body.width() - 2 * bodyPadding);
    const QString text = note().content.isEmpty() ? QStringLiteral("*Empty note*") : note().content;
    // Pictures that arrived since: from the cache (laid out here), or to be handed over in a
    // snapshot (laid out off the UI thread). The blocks that waited for them are made again.
    bool pictureArrived = false;
    if (m_cache) {
        const QSet<QString> waiting = m_preview.waitingPictures();
        for (const QString& path : waiting) {
            if (m_previewAsync ? !m_cache->peek(path).isNull() : !m_cache->isPending(path)) {
                m_preview.pictureArrived(path);
                pictureArrived = true;
            }
        }
    }
    const bool stale = m_preview.isEmpty() || width != m_preview.width() || text != m_preview.text() || pictureArrived;
    if (stale && m_cache && text.size() > backgroundLayoutChars) {
        layOutInBackground(width);
    } else if (stale) {
        m_preview.apply(
            MarkdownBlocks::relayout(text, width, m_preview.keys(), m_preview.width(), m_cache, {}, true, nullptr));
        m_previewAsync = false;
        ++m_previewGeneration;
    }
    if (m_preview.isEmpty())
        return; // a long note's first layout is still running
    painter->save();
    painter->setClipRect(body.adjusted(0, 1, 0, -1), Qt::IntersectClip);
    painter->translate(body.left() + bodyPadding, body.top() + bodyPadding - m_scroll);
    // Only the part in sight is drawn: a long note costs what shows, not what it holds.
    QPalette palette;
    palette.setColor(QPalette::Text, theme::onSurface); // headings and text in the theme's colour
    m_preview.draw(painter, QRectF(0, m_scroll, width, body.height()), palette);
    painter->restore();
}

void NoteNodeItem::layOutInBackground(double width)
{
    if (m_layoutRunning)
        return; // when it is over, the next paint sees what changed meanwhile
    m_layoutRunning = true;
    const QString text = note().content;
    // The pictures the blocks waited for that the cache now has.
    const QHash<QString, QImage> pictures = m_preview.arrivedPictures(*m_cache);
    QThread* uiThread = QThread::currentThread();
    if (!m_alive)
        m_alive = std::make_shared<char>();
    const std::weak_ptr<char> alive = m_alive;
    const quint64 generation = m_previewGeneration;
    runInPool([text, width, keys = m_preview.keys(), shownWidth = m_preview.width(), pictures, uiThread] {
        // Only the blocks that differ from those shown are laid out.
        return std::make_shared<MarkdownBlocks::Update>(
            MarkdownBlocks::relayout(text, width, keys, shownWidth, nullptr, pictures, true, uiThread));
    })
        .then(m_cache,
              [this, alive, generation](std::shared_ptr<MarkdownBlocks::Update> laidOut) {
                  if (alive.expired())
                      return; // the item went while its layout ran
                  m_layoutRunning = false;
                  if (generation != m_previewGeneration) {
                      update(); // laid out here meanwhile: the next paint sees what is stale
                      return;
                  }
                  m_preview.apply(std::move(*laidOut));
                  m_previewAsync = true;
                  ++m_previewGeneration;
                  // Pictures it names that nobody asked for yet are read now; their arrival lays
                  // the blocks that show them out again.
                  for (const QString& path : m_preview.waitingPictures())
                      m_cache->image(path);
                  m_scroll = std::clamp(m_scroll, 0.0, maxScroll());
                  update();
              })
        .onFailed(m_cache, [this, alive](const std::exception_ptr& error) {
            if (alive.expired())
                return;
            m_layoutRunning = false;
            logError("Error rendering note: ", error);
        });
}

} // namespace benchloft
