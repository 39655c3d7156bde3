#include "copied_images.h"

#include "core/error.h"
#include "core/platform_paths.h"
#include "db/canvas_item.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace benchloft::copied_images {

namespace {

QString ensureDirectory()
{
    const QString path = directory();
    if (!QDir().mkpath(path))
        throw Error(QStringLiteral("cannot create directory %1").arg(path));
    return path;
}

QString lastSegment(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

QString directory()
{
    return QDir(documentsDirectory()).filePath(QStringLiteral("benchLoft/canvas_images"));
}

QString fileName(const QString& originalName, qint64 nowMs)
{
    const qsizetype dot = originalName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? originalName.mid(dot) : QString();
    // qHash is seeded per process, which the naming allows: equal names hash alike within a run.
    return QStringLiteral("%1_%2%3").arg(nowMs).arg(quint64(qHash(originalName))).arg(extension);
}

QString writeIn(const QString& originalName, const QByteArray& bytes)
{
    const QDir folder(ensureDirectory());
    const QString name = fileName(originalName, QDateTime::currentMSecsSinceEpoch());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    // The name is unique by construction: the file is created exclusively, and a name already
    // taken (the same picture name in the same millisecond, from this thread or another) moves
    // on to the next suffix. Nothing is ever overwritten.
    QFile file;
    for (int attempt = 0;; ++attempt) {
        file.setFileName(
            folder.filePath(attempt == 0 ? name : QStringLiteral("%1-%2%3").arg(stem).arg(attempt).arg(extension)));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!file.exists() || attempt >= 10000)
            throw Error(QStringLiteral("cannot create %1: %2").arg(file.fileName(), file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove(); // a half-written picture must not stay under a name the canvas could use
        throw Error(QStringLiteral("cannot write %1: %2").arg(file.fileName(), reason));
    }
    file.close();
    return file.fileName();
}

void restorePackedImages(QList<CanvasItem>& items)
{
    for (CanvasItem& item : items) {
        if (item.itemType != QLatin1String("image") || !item.packedData || item.packedData->isEmpty())
            continue;
        if (item.sourcePath && QFileInfo(*item.sourcePath).isFile())
            continue;
        const QString name = item.sourcePath ? lastSegment(*item.sourcePath) : item.id + QStringLiteral(".png");
        try {
            item.sourcePath = writeIn(name, *item.packedData);
        } catch (const std::exception& error) {
            logError("Error restoring packed image: ", error);
        }
    }
}

} // namespace benchloft::copied_images
