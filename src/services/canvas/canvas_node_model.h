#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace benchloft {

class CommandGroup;

// One node of the open canvas. Node views change these fields in place while the user drags,
// resizes or edits; the page saves the whole list afterwards.
class CanvasNodeModel {
public:
    enum class Kind { Note, Command, Image };

    virtual ~CanvasNodeModel() = default;
    virtual Kind kind() const = 0;

    std::optional<QString> id; // the stored item this node was loaded from; absent for new nodes
    QPointF position;          // top-left corner, canvas units
    QSizeF size;               // canvas units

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
