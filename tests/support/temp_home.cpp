/*
 * Implements TempHome: the constructor saves HOME and points it at the temporary directory, and
 * the destructor puts the saved value back; documents() resolves through Qt's standard paths, so
 * it follows the redirected HOME.
 */
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace benchloft::test {

TempHome::TempHome() : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", m_dir.path().toUtf8());
    // XDG settings would move the documents directory out of the temporary home.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME"})
        qunsetenv(name);
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
}

QString TempHome::documents() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Created on demand, since the fresh home starts empty.
    QDir().mkpath(path);
    return path;
}

bool TempHome::writeFile(const QString& relativePath, const QByteArray& content) const
{
    const QString path = QDir(m_dir.path()).filePath(relativePath);
    QFile file(path);
    // Stops at the first failing step; Truncate replaces an existing file, and a short write
    // returns false.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

} // namespace benchloft::test
