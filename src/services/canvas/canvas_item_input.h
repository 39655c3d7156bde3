#pragma once

#include <QString>

#include <optional>

namespace benchloft {

// One node of a canvas as the save service writes it: the stored form the codec makes of a node.
struct CanvasItemInput {
    std::optional<QString> id; // absent for nodes never loaded from the database
    QString itemType;          // "note", "command" or "image"
    std::optional<QString> sourcePath;
    double positionX = 0;
    double positionY = 0;
    double width = 0;
    double height = 0;

    bool operator==(const CanvasItemInput&) const = default;
};

} // namespace benchloft
