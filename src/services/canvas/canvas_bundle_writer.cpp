#include "canvas_bundle_writer.h"

#include "core/error.h"
#include "services/common/libzip.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <memory>

namespace benchloft {

namespace {

using Json = nlohmann::json;

struct ArchiveDiscarder {
    void operator()(zip_t* archive) const { libzip::calls().zip_discard(archive); }
};

[[noreturn]] void failed(const QString& what, zip_t* archive)
{
    throw Error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(libzip::calls().zip_strerror(archive))));
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Already-compressed picture formats are stored as they are: deflating them again costs time and
// gains nothing.
bool storedAsIs(const QString& suffix)
{
    static const QStringList compressed{QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("avif"),
                                        QStringLiteral("heic"), QStringLiteral("zip")};
    return compressed.contains(suffix.toLower());
}

// Why a picture cannot go into the bundle, or nothing when it can.
QString pictureProblem(const QFileInfo& file, qint64 packedSoFar, const BundleLimits& limits)
{
    if (!file.exists())
        return QStringLiteral("file not found");
    if (!file.isFile())
        return QStringLiteral("not a regular file");
    if (file.size() > limits.pictureBytes)
        return QStringLiteral("larger than %1 MiB").arg(limits.pictureBytes >> 20);
    // Room is kept for the manifest, which is read against the same total.
    if (packedSoFar + file.size() > limits.totalBytes - limits.manifestBytes)
        return QStringLiteral("the bundle would be larger than %1 MiB").arg(limits.totalBytes >> 20);
    return {};
}

} // namespace

QString bundleFileName(const QString& canvasName)
{
    QString name;
    name.reserve(canvasName.size());
    for (const QChar c : canvasName) {
        const bool unsafe = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                            QStringView(u"/\\:*?\"<>|").contains(c);
        name.append(unsafe ? QLatin1Char('_') : c);
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Room for the extension within the 255 bytes most file systems allow a name.
    while (name.toUtf8().size() > 200)
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name + QStringLiteral(".blcanvas");
}

CanvasExportResult writeCanvasBundle(const CanvasExportRequest& request, const QString& path,
                                     const BundleLimits& limits)
{
    CanvasExportResult result{path, {}};
    int error = 0;
    // libzip writes the archive to a temporary file beside path when it is closed and renames it
    // over path only when that worked; until then path is untouched (ZIP_TRUNCATE never reads it).
    std::unique_ptr<zip_t, ArchiveDiscarder> archive(
        libzip::calls().zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t reason;
        libzip::calls().zip_error_init_with_code(&reason, error);
        const QString text = QString::fromUtf8(libzip::calls().zip_error_strerror(&reason));
        libzip::calls().zip_error_fini(&reason);
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, text));
    }

    // The manifest names every item; pictures that cannot go in stay on it without their bytes.
    struct Picture {
        QString entry;
        QString path;
        bool storeAsIs;
    };
    QList<Picture> pictures;
    Json items = Json::array();
    qint64 packed = 0;
    for (qsizetype i = 0; i < request.items.size(); ++i) {
        const CanvasItemInput& input = request.items[i];
        const QString id = input.id ? *input.id : QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json item{{"id", utf8(id)},
                  {"itemType", utf8(input.itemType)},
                  {"positionX", input.positionX},
                  {"positionY", input.positionY},
                  {"width", input.width},
                  {"height", input.height},
                  {"zIndex", i}};
        const bool image = input.itemType == QLatin1String("image");
        if (input.sourcePath)
            item["sourcePath"] = utf8(image ? QFileInfo(*input.sourcePath).fileName() : *input.sourcePath);
        items.push_back(std::move(item));
        if (!image || !input.sourcePath)
            continue;
        const QFileInfo file(*input.sourcePath);
        if (const QString problem = pictureProblem(file, packed, limits); !problem.isEmpty()) {
            result.skippedPictures.append(QStringLiteral("%1: %2").arg(file.fileName(), problem));
            continue;
        }
        const QString suffix = file.suffix().isEmpty() ? QStringLiteral("img") : file.suffix();
        pictures.append({QStringLiteral("assets/%1.%2").arg(id, suffix), file.filePath(), storedAsIs(suffix)});
        packed += file.size();
    }

    const Json manifest{{"name", utf8(request.name)},      {"canvasWidth", 10000.0},
                        {"canvasHeight", 10000.0},         {"viewportX", request.viewport.x},
                        {"viewportY", request.viewport.y}, {"viewportScale", request.viewport.scale},
                        {"items", std::move(items)}};
    // Invalid UTF-16 in a note is written as U+FFFD rather than failing the whole bundle.
    const std::string text = manifest.dump(2, ' ', false, Json::error_handler_t::replace);
    if (qint64(text.size()) > limits.manifestBytes)
        throw Error(QStringLiteral("the canvas's text is larger than %1 MiB").arg(limits.manifestBytes >> 20));
    // The manifest goes first, so a reader finds it before the pictures. Sources are read when the
    // archive is closed: the text outlives that.
    zip_source_t* source = libzip::calls().zip_source_buffer(archive.get(), text.data(), text.size(), 0);
    if (!source)
        failed(QStringLiteral("cannot write the manifest"), archive.get());
    if (libzip::calls().zip_file_add(archive.get(), "manifest.json", source, ZIP_FL_ENC_UTF_8) < 0) {
        libzip::calls().zip_source_free(source);
        failed(QStringLiteral("cannot write the manifest"), archive.get());
    }
    for (const Picture& picture : std::as_const(pictures)) {
        // A file source reads the picture in small blocks while the archive is written, so one
        // block of one picture is in memory at a time.
        source = libzip::calls().zip_source_file(archive.get(), QFile::encodeName(picture.path).constData(), 0, -1);
        if (!source)
            failed(QStringLiteral("cannot read %1").arg(picture.path), archive.get());
        const zip_int64_t index =
            libzip::calls().zip_file_add(archive.get(), picture.entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            libzip::calls().zip_source_free(source);
            failed(QStringLiteral("cannot add %1").arg(picture.path), archive.get());
        }
        if (picture.storeAsIs)
            libzip::calls().zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (libzip::calls().zip_close(archive.get()) != 0)
        failed(QStringLiteral("cannot write %1").arg(path), archive.get());
    archive.release();
    return result;
}

} // namespace benchloft
