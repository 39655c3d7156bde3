/*
 * Finds the documents directory through QStandardPaths, creates it when absent and joins file
 * names onto it, throwing Error when either step fails.
 */
#include "platform_paths.h"

#include "error.h"

#include <QDir>
#include <QStandardPaths>

namespace benchloft {

QString documentsDirectory()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        throw Error(QStringLiteral("the platform reports no documents directory"));
    // mkpath also succeeds when the directory already exists, so only a real failure to create it
    // throws.
    if (!QDir().mkpath(path))
        throw Error(QStringLiteral("cannot create the documents directory %1").arg(path));
    return path;
}

QString documentsFilePath(const QString& fileName)
{
    return QDir(documentsDirectory()).filePath(fileName);
}

} // namespace benchloft
