/*
 * Implements the saved_canvases row type and its partial form. It reads a row from a statement and
 * turns a row into diagnostic text, JSON or a hash. fromRow reads by position, so it depends on
 * columns listing the fields in the struct's order. The full row's text prints every value. The
 * partial form prints Value(…) or absent for each field, so a missing field and a present one can
 * be told apart in the log.
 */
#include "saved_canvas.h"

#include "record_text.h"
#include "sqlite_statement.h"

namespace benchloft {

const char* const SavedCanvas::columns =
    "id, name, created_at, updated_at, canvas_width, canvas_height, viewport_x, viewport_y, viewport_scale";

SavedCanvas SavedCanvas::fromRow(const SqliteStatement& row)
{
    // Indexes 0 to 8 follow the order of columns above; changing one list without the other shifts
    // every field after the change.
    return SavedCanvas{row.int64(0), row.text(1), row.int64(2), row.int64(3), row.real(4),
                       row.real(5),  row.real(6), row.real(7),  row.real(8)};
}

QString SavedCanvas::toString() const
{
    using record_text::value;
    return record_text::join("SavedCanvas",
                             {"id: " + value(id), "name: " + value(name), "createdAt: " + value(createdAt),
                              "updatedAt: " + value(updatedAt), "canvasWidth: " + value(canvasWidth),
                              "canvasHeight: " + value(canvasHeight), "viewportX: " + value(viewportX),
                              "viewportY: " + value(viewportY), "viewportScale: " + value(viewportScale)});
}

QJsonObject SavedCanvas::toJson() const
{
    return {{"id", id},
            {"name", name},
            {"createdAt", createdAt},
            {"updatedAt", updatedAt},
            {"canvasWidth", canvasWidth},
            {"canvasHeight", canvasHeight},
            {"viewportX", viewportX},
            {"viewportY", viewportY},
            {"viewportScale", viewportScale}};
}

// Hashes all nine fields, the same ones the defaulted operator== compares, so rows that compare
// equal also hash equal.
size_t qHash(const SavedCanvas& c, size_t seed)
{
    return qHashMulti(seed, c.id, c.name, c.createdAt, c.updatedAt, c.canvasWidth, c.canvasHeight, c.viewportX,
                      c.viewportY, c.viewportScale);
}

QString SavedCanvasesCompanion::toString() const
{
    using record_text::field;
    return record_text::join("SavedCanvasesCompanion",
                             {"id: " + field(id), "name: " + field(name), "createdAt: " + field(createdAt),
                              "updatedAt: " + field(updatedAt), "canvasWidth: " + field(canvasWidth),
                              "canvasHeight: " + field(canvasHeight), "viewportX: " + field(viewportX),
                              "viewportY: " + field(viewportY), "viewportScale: " + field(viewportScale)});
}

} // namespace benchloft
