#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

namespace benchloft::test {

// The whole file, or "<missing>" when it cannot be read.
inline QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes bytes to path (its folders made), replacing what was there, as another program would;
// false when that fails.
inline bool writeFileAt(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Puts something that is no readable picture file at path, as an untrusted drop or reference
// might: "fifo" (a named pipe, which blocks a reader forever), "directory", or "oversized" (a
// sparse file of tooLarge bytes, which takes no disk). False when it could not be made.
inline bool makeUnreadable(const QString& kind, const QString& path, qint64 tooLarge)
{
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("directory"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("oversized")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(tooLarge);
    }
    return false;
}

} // namespace benchloft::test
