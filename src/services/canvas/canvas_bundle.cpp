/*
 * Decodes a .blcanvas zip into a canvas row, item rows and pictures, enforcing per-entry and
 * whole-bundle inflation limits. decode reads manifest.json through a BoundedReader, takes the
 * canvas fields with defaults, then the items, then matches image items to "assets/" entries by id
 * in one pass. fromBytes reads each picture through the same reader, while fromFile only lists
 * pictures with their declared sizes checked against the limits and keeps the archive in the
 * bundle. Every broken format rule throws BundleError through invalid.
 */
#include "canvas_bundle.h"

#include "services/common/zip_archive.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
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
    // get<std::string> yields the parser's UTF-8 bytes, which fromStdString decodes.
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
    // A member present as null counts as missing, so it too fails with "is required".
    const std::optional<double> value = optionalNumber(object, key, where);
    if (!value)
        invalid(QStringLiteral("%1\"%2\" is required").arg(where, key));
    return *value;
}

// Truncates toward zero; a value that no 64-bit integer can hold is wrong, not undefined.
qint64 truncatedInteger(const Json& object, const char* key, const QString& where)
{
    const Json* value = member(object, key);
    // A missing zIndex reads as 0.
    if (!value)
        return 0;
    // Signed integers convert directly; a value flagged unsigned goes to the next branch, since
    // is_number_integer is true for it as well.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<quint64>();
        // An unsigned value above 2^63-1, such as 18446744073709551615, falls through to the
        // out-of-range error.
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(u);
    } else if (value->is_number_float()) {
        // 3.9 becomes 3 and -3.9 becomes -3 before the range check.
        const double d = std::trunc(value->get<double>());
        // 2^63 is exactly representable; every double in [-2^63, 2^63) converts safely.
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
    } else {
        invalid(QStringLiteral("%1\"%2\" must be a number").arg(where, key));
    }
    // Reached only by an unsigned or floating value outside the qint64 range.
    invalid(QStringLiteral("%1\"%2\" is out of range").arg(where, key));
}

QString sizeText(qint64 bytes)
{
    // Whole multiples only: 2^30 shows "1 GiB" and 3×2^20 shows "3 MiB", but 1.5 MiB prints as
    // "1572864 bytes".
    if (bytes >= (qint64(1) << 30) && bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Reads entries within their own limit and within what is left of the bundle's total.
class BoundedReader {
public:
    BoundedReader(const ZipArchive& archive, qint64 totalLimit) : m_archive(archive), m_totalLimit(totalLimit) {}

    QByteArray read(qsizetype index, qint64 entryLimit)
    {
        // The read is capped at the smaller of the entry's limit and what remains of the total, so
        // a failed read means that cap would be passed.
        const qint64 left = m_totalLimit - m_total;
        std::optional<QByteArray> bytes = m_archive.readAtMost(index, std::min(entryLimit, left));
        if (!bytes) {
            // The entry is blamed when its own limit was the tighter cap, and the bundle
            // otherwise. With a 1 GiB total and 900 MiB used, 100 MiB is left, which is below a
            // 256 MiB picture limit, so an overflow reports the bundle limit.
            if (entryLimit <= left)
                invalid(QStringLiteral("%1 inflates to more than its limit of %2")
                            .arg(m_archive.entryNames().value(index), sizeText(entryLimit)));
            invalid(QStringLiteral("the bundle inflates to more than its limit of %1").arg(sizeText(m_totalLimit)));
        }
        // Only bytes actually read count toward the total.
        m_total += bytes->size();
        return *std::move(bytes);
    }
    qint64 total() const { return m_total; }

private:
    const ZipArchive& m_archive;
    const qint64 m_totalLimit;
    qint64 m_total = 0;
};

Json parseManifest(const ZipArchive& archive, BoundedReader& reader, qint64 limit)
{
    // manifest.json is read first, so its bytes count against the total before any picture.
    const qsizetype index = archive.indexOf(QStringLiteral("manifest.json"));
    if (index < 0)
        invalid(QStringLiteral("missing manifest.json"));
    const QByteArray text = reader.read(index, limit);
    Json manifest;
    try {
        // The parser rejects ill-formed UTF-8 as well as ill-formed JSON.
        manifest = Json::parse(text.constData(), text.constData() + text.size());
    } catch (const Json::exception& error) {
        throw BundleError(QStringLiteral("Invalid .blcanvas: manifest.json: ") + QString::fromUtf8(error.what()));
    }
    // A top-level array or scalar parses but is refused.
    if (!manifest.is_object())
        invalid(QStringLiteral("manifest.json must hold a JSON object"));
    return manifest;
}

// For every wanted id, the first entry (central-directory order) named "assets/" + id + "." +
// anything, in one pass over the entries. Every dot may end an id ("assets/a.b.png" serves an
// item "a" and an item "a.b"); dots past the longest wanted id cannot, which bounds the work.
QHash<QString, qsizetype> pictureEntries(const QStringList& names, const QSet<QString>& ids)
{
    // The longest wanted id bounds which dots are tried.
    qsizetype longest = 0;
    for (const QString& id : ids)
        longest = std::max(longest, id.size());
    QHash<QString, qsizetype> found;
    const QLatin1String prefix("assets/");
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!names[i].startsWith(prefix))
            continue;
        const QStringView rest = QStringView(names[i]).mid(prefix.size());
        // Every dot up to the longest id's length is a candidate end. With rest "a.b.png" and
        // longest id 1, only "a" is tried; with longest 3, "a.b" is tried too.
        for (qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0 && dot <= longest;
             dot = rest.indexOf(QLatin1Char('.'), dot + 1)) {
            const QString id = rest.left(dot).toString();
            // A later entry for an id already found is ignored, so central-directory order
            // decides.
            if (ids.contains(id) && !found.contains(id))
                found.insert(id, i);
        }
    }
    return found;
}

CanvasItem readItem(const Json& item, size_t position)
{
    // The prefix yields messages such as: item 3: "width" is required.
    const QString where = QStringLiteral("item %1: ").arg(position);
    if (!item.is_object())
        invalid(where + QStringLiteral("must be a JSON object"));
    CanvasItem row;
    const std::optional<QString> id = optionalString(item, "id", where);
    // An item without an id gets a new braceless UUID.
    row.id = id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A missing itemType defaults to image, so such an item still looks for a picture.
    row.itemType = optionalString(item, "itemType", where).value_or(QStringLiteral("image"));
    row.sourcePath = optionalString(item, "sourcePath", where);
    row.positionX = requiredNumber(item, "positionX", where);
    row.positionY = requiredNumber(item, "positionY", where);
    row.width = requiredNumber(item, "width", where);
    row.height = requiredNumber(item, "height", where);
    row.zIndex = truncatedInteger(item, "zIndex", where);
    return row;
}

bool isImage(const CanvasItem& item)
{
    return item.itemType == QLatin1String("image");
}

} // namespace

namespace {

enum class Pictures { Read, Listed };

CanvasBundle decode(const ZipArchive& archive, const BundleLimits& limits, Pictures pictures)
{
    BoundedReader reader(archive, limits.totalBytes);
    const Json manifest = parseManifest(archive, reader, limits.manifestBytes);

    CanvasBundle bundle;
    // With an empty prefix, manifest-level messages read just "name" must be a string.
    const QString where;
    bundle.canvas.name = optionalString(manifest, "name", where).value_or(QStringLiteral("Imported Canvas"));
    bundle.canvas.canvasWidth = optionalNumber(manifest, "canvasWidth", where).value_or(10000.0);
    bundle.canvas.canvasHeight = optionalNumber(manifest, "canvasHeight", where).value_or(10000.0);
    bundle.canvas.viewportX = optionalNumber(manifest, "viewportX", where).value_or(-4500.0);
    bundle.canvas.viewportY = optionalNumber(manifest, "viewportY", where).value_or(-4500.0);
    // A zoom of zero or below cannot be shown; the default zoom keeps the canvas and its items,
    // where refusing the bundle would lose them all. (The JSON parser refuses numbers too large
    // for a double, so no infinity or NaN gets here.)
    const double scale = optionalNumber(manifest, "viewportScale", where).value_or(1.0);
    bundle.canvas.viewportScale = scale > 0 ? scale : 1.0;

    const Json* items = member(manifest, "items");
    // A manifest without items yields a canvas with no items and no pictures.
    if (!items)
        return bundle;
    if (!items->is_array())
        invalid(QStringLiteral("\"items\" must be an array"));
    QSet<QString> imageIds;
    // Items keep manifest order, so Picture::item indexes this list; image ids are gathered for
    // the asset lookup.
    for (size_t i = 0; i < items->size(); ++i) {
        bundle.items.append(readItem((*items)[i], i));
        if (isImage(bundle.items.last()))
            imageIds.insert(bundle.items.last().id);
    }
    const QHash<QString, qsizetype> entries = pictureEntries(archive.entryNames(), imageIds);
    QHash<qsizetype, QByteArray> read; // items sharing an id share one copy of its bytes
    // The count starts at what the manifest used, so declared picture sizes add to the same
    // running total.
    qint64 listed = reader.total();
    for (qsizetype i = 0; i < bundle.items.size(); ++i) {
        CanvasItem& item = bundle.items[i];
        // Non-image items, and images with no matching entry, get no picture data.
        const auto entry = isImage(item) ? entries.constFind(item.id) : entries.constEnd();
        if (entry == entries.constEnd())
            continue;
        if (pictures == Pictures::Listed) {
            // Streamed later, at most the declared size: the limits hold for what is declared.
            const qint64 size = archive.declaredSize(*entry);
            const QString name = archive.entryNames().value(*entry);
            // A negative declared size means the archive gives none; the entry is refused, since
            // the limits are checked against declared sizes here.
            if (size < 0)
                invalid(QStringLiteral("%1 declares no size").arg(name));
            if (size > limits.pictureBytes)
                invalid(QStringLiteral("%1 inflates to more than its limit of %2")
                            .arg(name, sizeText(limits.pictureBytes)));
            // Items sharing an id each add the entry's declared size here, whereas the Read path
            // reads and counts that entry once.
            listed += size;
            if (listed > limits.totalBytes)
                invalid(QStringLiteral("the bundle inflates to more than its limit of %1")
                            .arg(sizeText(limits.totalBytes)));
            bundle.pictures.append({i, *entry, size});
            continue;
        }
        // Items sharing an id reuse the bytes already read for that entry, so the reader counts
        // them once.
        auto bytesRead = read.constFind(*entry);
        if (bytesRead == read.constEnd())
            bytesRead = read.insert(*entry, reader.read(*entry, limits.pictureBytes));
        item.packedData = *bytesRead;
    }
    return bundle;
}

} // namespace

CanvasBundle CanvasBundle::fromBytes(const QByteArray& bytes, const BundleLimits& limits)
{
    const ZipArchive archive(bytes);
    // Pictures are read now, so nothing refers to the archive after return.
    return decode(archive, limits, Pictures::Read);
}

CanvasBundle CanvasBundle::fromFile(const QString& path, const BundleLimits& limits)
{
    std::shared_ptr<ZipArchive> archive = ZipArchive::openFile(path);
    CanvasBundle bundle = decode(*archive, limits, Pictures::Listed);
    // The archive is kept only while pictures still wait in it; otherwise it is released on
    // return.
    if (!bundle.pictures.isEmpty())
        bundle.archive = std::move(archive);
    return bundle;
}

} // namespace benchloft
