#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace benchloft {

class SqliteStatement;

// One row of saved_canvases.
struct SavedCanvas {
    qint64 id = 0;
    QString name;
    qint64 createdAt = 0; // ms since the Unix epoch
    qint64 updatedAt = 0;
    double canvasWidth = 10000.0;
    double canvasHeight = 10000.0;
    double viewportX = -4500.0;
    double viewportY = -4500.0;
    double viewportScale = 1.0;

    bool operator==(const SavedCanvas&) const = default;
    QString toString() const;
    QJsonObject toJson() const;

    // Reads a row selected with SavedCanvas::columns, in that order.
    static SavedCanvas fromRow(const SqliteStatement& row);
    static const char* const columns;
};

size_t qHash(const SavedCanvas& canvas, size_t seed = 0);

// A partial saved_canvases row for inserts and updates: only present fields are written.
struct SavedCanvasesCompanion {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<qint64> createdAt;
    std::optional<qint64> updatedAt;
    std::optional<double> canvasWidth;
    std::optional<double> canvasHeight;
    std::optional<double> viewportX;
    std::optional<double> viewportY;
    std::optional<double> viewportScale;

    bool operator==(const SavedCanvasesCompanion&) const = default;
    QString toString() const;
};

} // namespace benchloft
