#pragma once

#include "canvas_node_item.h"
#include "components/markdown_blocks.h"

#include <QSet>

#include <memory>
#include <optional>

class QGraphicsRectItem;
class QGraphicsTextItem;

namespace benchloft {

class ImageCache;

// The view of a Markdown note: a white card with a header (note icon, Edit/Preview switch, delete
// button) over either a borderless text editor or the rendered Markdown. The editor is a real
// text item that exists only while the note is being edited; the preview is laid out once and
// kept until the text or the width changes, or a picture it waited for has been read (pictures
// come from cache, off the UI thread). It is laid out in runs of top-level blocks, so after an edit
// only the runs that changed are laid out again; a long note is laid out off the UI thread
// (the last preview, or nothing, shows meanwhile), so a paint never waits for a layout of it. A
// paint draws only the lines in sight. The item is cached as a device pixmap, so a frame in which it did not change
// costs a copy.
class NoteNodeItem : public CanvasNodeItem {
public:
    enum { Type = UserType + 1 };
    static constexpr double headerHeight = 44;
    static constexpr double bodyPadding = 16;

    NoteNodeItem(std::shared_ptr<CanvasNoteModel> model, const NodeCallbacks& callbacks, ImageCache* cache = nullptr);
    ~NoteNodeItem() override;
    int type() const override { return Type; }

    CanvasNoteModel& note() const { return static_cast<CanvasNoteModel&>(*m_model); }
    // The editor while editing, else nullptr.
    QGraphicsTextItem* editor() const { return m_editor; }

    void syncFromModel() override;

    // The header's controls, in item coordinates.
    QRectF editOptionRect() const;
    QRectF previewOptionRect() const;
    QRectF deleteButtonRect() const;
    QRectF bodyRect() const;
    // The code of the preview's run link at local (item coordinates), if one is there.
    std::optional<QString> runCodeAt(QPointF local) const;

    // The height of the laid-out preview (0 until there is one).
    double previewHeight() const { return m_preview.height(); }
    // How many runs of top-level blocks of the preview its last layout made (an edit makes only
    // those it changed).
    qsizetype previewBlocksLaidOut() const { return m_preview.lastLaidOut(); }
    // Gives the editor the keyboard (the item must be in a scene).
    void focusEditor();
    // The two options of the switch; both act even when already selected.
    void showEditor();
    void showPreview();
    // Scrolls the editor or the preview by dy units; false when it has nothing to scroll that way.
    bool scrollBody(double dy);
    bool waitsForPicture(const QString& path) const override { return m_preview.waitingPictures().contains(path); }
    bool scrollAt(QPointF local, double dy) override { return bodyRect().contains(local) && scrollBody(dy); }

protected:
    void paintNode(QPainter* painter) override;
    bool pressControl(QPointF local) override;
    bool resizeStep(canvas_geometry::Corner corner, double dx, double dy) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void createEditor(bool focus);
    void destroyEditor();
    void layoutEditor();
    void keepCursorVisible();
    double maxScroll() const;
    void paintHeader(QPainter* painter) const;
    void paintPreview(QPainter* painter);
    // Lays a long note's preview out off the UI thread; the newest text wins.
    void layOutInBackground(double width);
    void paintToggleOption(QPainter* painter, const QRectF& rect, const QString& label, char16_t icon,
                           bool selected) const;

    QGraphicsRectItem* m_editorClip = nullptr;
    QGraphicsTextItem* m_editor = nullptr;
    ImageCache* m_cache;
    MarkdownBlocks m_preview;
    bool m_layoutRunning = false;
    bool m_previewAsync = false;     // the preview was laid out off the UI thread
    quint64 m_previewGeneration = 0; // counts layouts taken in: one that ran meanwhile is stale
    std::shared_ptr<char> m_alive;   // for work that may outlive the item (made with the first)
    double m_scroll = 0;
};

} // namespace benchloft
