#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace benchloft {

class SqliteStatement;

// One row of canvas_items.
struct CanvasItem {
    QString id;
    qint64 canvasId = 0;
    QString itemType = QStringLiteral("image");
    std::optional<QString> sourcePath;
    std::optional<QByteArray> packedData;
    double positionX = 0;
    double positionY = 0;
    double width = 0;
    double height = 0;
    qint64 zIndex = 0;

    bool operator==(const CanvasItem&) const = default;
    QString toString() const;
    QJsonObject toJson() const;

    // Reads a row selected with CanvasItem::columns, in that order.
    static CanvasItem fromRow(const SqliteStatement& row);
    static const char* const columns;
};

size_t qHash(const CanvasItem& item, size_t seed = 0);

// A partial canvas_items row for inserts: only present fields are written. For the nullable
// columns a present field may hold NULL (an empty inner optional).
struct CanvasItemsCompanion {
    std::optional<QString> id;
    std::optional<qint64> canvasId;
    std::optional<QString> itemType;
    std::optional<std::optional<QString>> sourcePath;
    std::optional<std::optional<QByteArray>> packedData;
    std::optional<double> positionX;
    std::optional<double> positionY;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<qint64> zIndex;
    std::optional<qint64> rowid; // SQLite's hidden row id; always absent in this program

    bool operator==(const CanvasItemsCompanion&) const = default;
    QString toString() const;
};

} // namespace benchloft
