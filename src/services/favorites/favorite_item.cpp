/*
 * Converts one favourite between its JSON object and a FavoriteItem. A helper reads each field as
 * a required or optional string and throws FavoritesFormatError naming the bad key; fromJson
 * builds the four fields from it, and toJson writes them back in a fixed key order.
 */
#include "favorite_item.h"

#include "favorites_error.h"

#include <nlohmann/json.hpp>

namespace benchloft {

namespace {

using Json = nlohmann::ordered_json;

QString text(const Json& object, const char* key, bool required)
{
    const auto it = object.find(key);
    // An absent key and a null value are treated the same: a required key fails, and an optional
    // one gives an empty string, so {"title": null} reads as an empty title.
    if (it == object.end() || it->is_null()) {
        if (required)
            throw FavoritesFormatError(QStringLiteral("a favourite has no \"%1\"").arg(QLatin1String(key)));
        return QString();
    }
    // A number, array or object in any of the four keys is rejected rather than converted.
    if (!it->is_string())
        throw FavoritesFormatError(QStringLiteral("\"%1\" of a favourite is not a string").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

FavoriteItem FavoriteItem::fromJson(const Json& object)
{
    if (!object.is_object())
        throw FavoritesFormatError(QStringLiteral("a favourite is not a JSON object"));
    return FavoriteItem{text(object, "id", true), text(object, "type", true), text(object, "title", false),
                        text(object, "subtitle", false)};
}

Json FavoriteItem::toJson() const
{
    Json object = Json::object();
    object["id"] = id.toStdString();
    object["type"] = type.toStdString();
    object["title"] = title.toStdString();
    object["subtitle"] = subtitle.toStdString();
    return object;
}

} // namespace benchloft
