#pragma once

#include "canvas_item_input.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace benchloft {

class CommandGroup;

// A node's stored form as the document last encoded it, kept with the node: a save re-encodes only
// the nodes that changed and reads the rest in list order, without a look-up per node. Held apart
// from the node, whose own fields stay close together for the views that read them by the
// thousand. A copy of a node starts without one.
class EncodedNode {
public:
    EncodedNode() = default;
    EncodedNode(const EncodedNode&) {}
    EncodedNode& operator=(const EncodedNode&)
    {
        m_form.reset();
        return *this;
    }

    const CanvasItemInput* form() const { return m_form.get(); }
    void keep(CanvasItemInput form) { m_form = std::make_unique<const CanvasItemInput>(std::move(form)); }
    void forget() { m_form.reset(); }

private:
    std::unique_ptr<const CanvasItemInput> m_form;
};

// One node of the open canvas. Node views change these fields in place while the user drags,
// resizes or edits; the page saves the whole list afterwards.
class CanvasNodeModel {
public:
    enum class Kind { Note, Command, Image };

    virtual ~CanvasNodeModel() = default;
    virtual Kind kind() const = 0;

    std::optional<QString> id;   // the stored item this node was loaded from; absent for new nodes
    QPointF position;            // top-left corner, canvas units
    QSizeF size;                 // canvas units
    mutable EncodedNode encoded; // a cache: cleared by the document whenever the node changes

protected:
    CanvasNodeModel(std::optional<QString> itemId, QPointF topLeft, QSizeF extent)
        : id(std::move(itemId)), position(topLeft), size(extent)
    {
    }
    CanvasNodeModel(const CanvasNodeModel&) = default;
    CanvasNodeModel& operator=(const CanvasNodeModel&) = default;
};

// A Markdown note; isEditing (editor shown rather than the preview) is never stored.
class CanvasNoteModel : public CanvasNodeModel {
public:
    CanvasNoteModel(std::optional<QString> itemId, QPointF topLeft, QSizeF extent, QString text, bool editing)
        : CanvasNodeModel(std::move(itemId), topLeft, extent), content(std::move(text)), isEditing(editing)
    {
    }
    Kind kind() const override { return Kind::Note; }

    QString content;
    bool isEditing;
};

// A command group that lives in this node only (never in the commands registry).
class CanvasCommandModel : public CanvasNodeModel {
public:
    CanvasCommandModel(std::optional<QString> itemId, QPointF topLeft, QSizeF extent,
                       std::shared_ptr<CommandGroup> commandGroup)
        : CanvasNodeModel(std::move(itemId), topLeft, extent), group(std::move(commandGroup))
    {
    }
    Kind kind() const override { return Kind::Command; }

    std::shared_ptr<CommandGroup> group;
};

// A picture shown from a file.
class CanvasImageModel : public CanvasNodeModel {
public:
    CanvasImageModel(std::optional<QString> itemId, QPointF topLeft, QSizeF extent, std::optional<QString> path)
        : CanvasNodeModel(std::move(itemId), topLeft, extent), imagePath(std::move(path))
    {
    }
    Kind kind() const override { return Kind::Image; }

    std::optional<QString> imagePath;
};

} // namespace benchloft
