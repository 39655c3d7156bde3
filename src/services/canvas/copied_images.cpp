#include "copied_images.h"

#include "core/error.h"
#include "core/platform_paths.h"
#include "db/canvas_item.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

QString copyIn(const QString& path)
{
    const QString target =
        QDir(ensureDirectory()).filePath(fileName(lastSegment(path), QDateTime::currentMSecsSinceEpoch()));
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw Error(QStringLiteral("cannot replace %1").arg(target));
    QFile source(path);
    if (!source.copy(target))
        throw Error(QStringLiteral("cannot copy %1 to %2: %3").arg(path, target, source.errorString()));
    return target;
}

QString writeIn(const QString& originalName, const QByteArray& bytes)
{
    const QString target =
        QDir(ensureDirectory()).filePath(fileName(originalName, QDateTime::currentMSecsSinceEpoch()));
    // Written whole or not at all, so a half-written picture never takes the place of the bytes.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("cannot write %1: %2").arg(target, file.errorString()));
    return target;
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
