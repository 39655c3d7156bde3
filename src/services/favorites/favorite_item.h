#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace benchloft {

// One starred entry of the home page. id is what to open: a canvas id in decimal for "canvas", a
// full file path for "md"; "command" opens the commands board; any other type opens nothing.
struct FavoriteItem {
    QString id;
    QString type;
    QString title;
    QString subtitle;

    bool operator==(const FavoriteItem&) const = default;

    // From one decoded JSON object: "id" and "type" must be strings; "title" and "subtitle" are
    // strings, or absent or null (then empty). Throws FavoritesFormatError otherwise.
    static FavoriteItem fromJson(const nlohmann::ordered_json& object);
    // {"id","type","title","subtitle"}, in that key order.
    nlohmann::ordered_json toJson() const;
};

} // namespace benchloft
