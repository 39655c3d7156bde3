#include "canvas_bundle.h"

#include "services/common/zip_archive.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>

namespace benchloft {

namespace {

using Json = nlohmann::json;

[[noreturn]] void invalid(const QString& what)
{
    throw BundleError(QStringLiteral("Invalid .blcanvas: ") + what);
}

// A member that is missing or null counts as absent.
const Json* member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<QString> optionalString(const Json& object, const char* key, const QString& where)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        invalid(QStringLiteral("%1\"%2\" must be a string").arg(where, key));
    return QString::fromStdString(value->get<std::string>());
}

std::optional<double> optionalNumber(const Json& object, const char* key, const QString& where)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        invalid(QStringLiteral("%1\"%2\" must be a number").arg(where, key));
    return value->get<double>();
}

double requiredNumber(const Json& object, const char* key, const QString& where)
{
    const std::optional<double> value = optionalNumber(object, key, where);
    if (!value)
        invalid(QStringLiteral("%1\"%2\" is required").arg(where, key));
    return *value;
}

// Truncates toward zero; a value that no 64-bit integer can hold is wrong, not undefined.
qint64 truncatedInteger(const Json& object, const char* key, const QString& where)
{
    const Json* value = member(object, key);
    if (!value)
        return 0;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<quint64>();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(u);
    } else if (value->is_number_float()) {
        const double d = std::trunc(value->get<double>());
        // 2^63 is exactly representable; every double in [-2^63, 2^63) converts safely.
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
    } else {
        invalid(QStringLiteral("%1\"%2\" must be a number").arg(where, key));
    }
    invalid(QStringLiteral("%1\"%2\" is out of range").arg(where, key));
}

Json parseManifest(const ZipArchive& archive)
{
    const qsizetype index = archive.indexOf(QStringLiteral("manifest.json"));
    if (index < 0)
        invalid(QStringLiteral("missing manifest.json"));
    const QByteArray text = archive.read(index);
    Json manifest;
    try {
        // The parser rejects ill-formed UTF-8 as well as ill-formed JSON.
        manifest = Json::parse(text.constData(), text.constData() + text.size());
    } catch (const Json::exception& error) {
        throw BundleError(QStringLiteral("Invalid .blcanvas: manifest.json: ") + QString::fromUtf8(error.what()));
    }
    if (!manifest.is_object())
        invalid(QStringLiteral("manifest.json must hold a JSON object"));
    return manifest;
}

std::optional<QByteArray> packedBytesFor(const ZipArchive& archive, const QString& itemId)
{
    const QString prefix = QStringLiteral("assets/") + itemId + QLatin1Char('.');
    const QStringList& names = archive.entryNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].startsWith(prefix))
            return archive.read(i);
    return std::nullopt;
}

CanvasItem readItem(const ZipArchive& archive, const Json& item, size_t position)
{
    const QString where = QStringLiteral("item %1: ").arg(position);
    if (!item.is_object())
        invalid(where + QStringLiteral("must be a JSON object"));
    CanvasItem row;
    const std::optional<QString> id = optionalString(item, "id", where);
    row.id = id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.itemType = optionalString(item, "itemType", where).value_or(QStringLiteral("image"));
    row.sourcePath = optionalString(item, "sourcePath", where);
    row.packedData = row.itemType == QLatin1String("image") ? packedBytesFor(archive, row.id) : std::nullopt;
    row.positionX = requiredNumber(item, "positionX", where);
    row.positionY = requiredNumber(item, "positionY", where);
    row.width = requiredNumber(item, "width", where);
    row.height = requiredNumber(item, "height", where);
    row.zIndex = truncatedInteger(item, "zIndex", where);
    return row;
}

} // namespace

CanvasBundle CanvasBundle::fromBytes(const QByteArray& bytes)
{
    const ZipArchive archive(bytes);
    const Json manifest = parseManifest(archive);

    CanvasBundle bundle;
    const QString where;
    bundle.canvas.name = optionalString(manifest, "name", where).value_or(QStringLiteral("Imported Canvas"));
    bundle.canvas.canvasWidth = optionalNumber(manifest, "canvasWidth", where).value_or(10000.0);
    bundle.canvas.canvasHeight = optionalNumber(manifest, "canvasHeight", where).value_or(10000.0);
    bundle.canvas.viewportX = optionalNumber(manifest, "viewportX", where).value_or(-4500.0);
    bundle.canvas.viewportY = optionalNumber(manifest, "viewportY", where).value_or(-4500.0);
    bundle.canvas.viewportScale = optionalNumber(manifest, "viewportScale", where).value_or(1.0);

    const Json* items = member(manifest, "items");
    if (!items)
        return bundle;
    if (!items->is_array())
        invalid(QStringLiteral("\"items\" must be an array"));
    for (size_t i = 0; i < items->size(); ++i)
        bundle.items.append(readItem(archive, (*items)[i], i));
    return bundle;
}

} // namespace benchloft
