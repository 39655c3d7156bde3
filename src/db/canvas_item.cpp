/*
 * Maps canvas_items rows to CanvasItem and renders it as text and JSON. fromRow reads by position
 * in the columns string, and qHash mixes every field so items that compare equal hash alike.
 * CanvasItemsCompanion only renders its fields as text.
 */
#include "canvas_item.h"

#include "record_text.h"
#include "sqlite_statement.h"

namespace benchloft {

// This order fixes the indexes fromRow reads, 0 for id up to 9 for z_index; changing one means
// changing the other.
const char* const CanvasItem::columns =
    "id, canvas_id, item_type, source_path, packed_data, position_x, position_y, width, height, z_index";

CanvasItem CanvasItem::fromRow(const SqliteStatement& row)
{
    // Only source_path and packed_data are read as optionals, the two columns that may hold NULL.
    return CanvasItem{row.text(0), row.int64(1), row.text(2), row.optionalText(3), row.optionalBlob(4),
                      row.real(5), row.real(6),  row.real(7), row.real(8),         row.int64(9)};
}

QString CanvasItem::toString() const
{
    using record_text::value;
    return record_text::join("CanvasItem",
                             {"id: " + value(id), "canvasId: " + value(canvasId), "itemType: " + value(itemType),
                              "sourcePath: " + value(sourcePath), "packedData: " + value(packedData),
                              "positionX: " + value(positionX), "positionY: " + value(positionY),
                              "width: " + value(width), "height: " + value(height), "zIndex: " + value(zIndex)});
}

QJsonObject CanvasItem::toJson() const
{
    return {{"id", id},
            {"canvasId", canvasId},
            {"itemType", itemType},
            {"sourcePath", sourcePath ? QJsonValue(*sourcePath) : QJsonValue()},
            {"packedData", packedData ? QJsonValue(QString::fromLatin1(packedData->toBase64())) : QJsonValue()},
            {"positionX", positionX},
            {"positionY", positionY},
            {"width", width},
            {"height", height},
            {"zIndex", zIndex}};
}

size_t qHash(const CanvasItem& i, size_t seed)
{
    // The has_value flags are hashed beside the value_or defaults, so an absent path and a present
    // empty path hash differently, just as operator== tells them apart.
    return qHashMulti(seed, i.id, i.canvasId, i.itemType, i.sourcePath.value_or(QString()), i.sourcePath.has_value(),
                      i.packedData.value_or(QByteArray()), i.packedData.has_value(), i.positionX, i.positionY, i.width,
                      i.height, i.zIndex);
}

QString CanvasItemsCompanion::toString() const
{
    using record_text::field;
    return record_text::join("CanvasItemsCompanion",
                             {"id: " + field(id), "canvasId: " + field(canvasId), "itemType: " + field(itemType),
                              "sourcePath: " + field(sourcePath), "packedData: " + field(packedData),
                              "positionX: " + field(positionX), "positionY: " + field(positionY),
                              "width: " + field(width), "height: " + field(height), "zIndex: " + field(zIndex),
                              "rowid: " + field(rowid)});
}

} // namespace benchloft
