/*
 * Translates between live canvas nodes and their stored item records. encodeNode packs a node's
 * frame, type string and payload into a CanvasItemInput, using sourcePath for note text and
 * command JSON as well as image paths. decodeItem reverses this by matching the stored type
 * string, and returns nullptr instead of throwing when a row cannot be turned into a node.
 */
#include "canvas_codec.h"

#include "core/error.h"
#include "db/canvas_item.h"
#include "services/commands/command_group.h"

namespace benchloft::canvas_codec {

CanvasItemInput encodeNode(const CanvasNodeModel& node)
{
    // The type and payload fields start empty and are filled by the matching case below; id,
    // position and size are copied from the node for every kind.
    CanvasItemInput input{node.id, {}, {}, node.position.x(), node.position.y(), node.size.width(), node.size.height()};
    switch (node.kind()) {
    case CanvasNodeModel::Kind::Note:
        input.itemType = QStringLiteral("note");
        input.sourcePath = static_cast<const CanvasNoteModel&>(node).content;
        return input;
    case CanvasNodeModel::Kind::Command:
        input.itemType = QStringLiteral("command");
        input.sourcePath = QString::fromUtf8(static_cast<const CanvasCommandModel&>(node).group->toJson());
        return input;
    case CanvasNodeModel::Kind::Image:
        input.itemType = QStringLiteral("image");
        input.sourcePath = static_cast<const CanvasImageModel&>(node).imagePath;
        return input;
    }
    // Reached only when kind() yields a value none of the three cases handles, since each case
    // returns.
    throw Error(QStringLiteral("Unknown node type"));
}

std::shared_ptr<CanvasNodeModel> decodeItem(const CanvasItem& item)
{
    const QPointF position(item.positionX, item.positionY);
    const QSizeF size(item.width, item.height);
    if (item.itemType == QLatin1String("command")) {
        try {
            // A command row without source text is parsed from "{}" rather than from an empty
            // string.
            const QByteArray json = item.sourcePath.value_or(QStringLiteral("{}")).toUtf8();
            return std::make_shared<CanvasCommandModel>(item.id, position, size, CommandGroup::fromJson(json));
        } catch (const std::exception& error) {
            logError("Error decoding command node: ", error);
            return nullptr;
        }
    }
    if (item.itemType == QLatin1String("note"))
        return std::make_shared<CanvasNoteModel>(item.id, position, size, item.sourcePath.value_or(QString()), false);
    if (item.itemType == QLatin1String("image"))
        return std::make_shared<CanvasImageModel>(item.id, position, size, item.sourcePath);
    // A kind a newer version wrote: the caller keeps the row as it is stored.
    logError("Error decoding canvas item: ", Error(QStringLiteral("unknown item type \"%1\"").arg(item.itemType)));
    // adopt() takes nullptr as the cue to keep this row's id among the document's kept items.
    return nullptr;
}

} // namespace benchloft::canvas_codec
