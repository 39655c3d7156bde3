#include "markdown_service.h"

#include "core/error.h"
#include "core/platform_paths.h"
#include "services/common/run_in_pool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThreadPool>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <vector>

namespace benchloft {

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Which file a path names, if any. Two paths name the same file when their device and inode
// agree, however differently they are spelled (case-insensitive file systems, hard links).
std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

bool sameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b)
{
    return a && b && *a == *b;
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a size limit) shows in write()'s result
    // instead of being lost in a later flush that commit() does not check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 chunk = file.write(bytes.constData() + written, bytes.size() - written);
        if (chunk <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw Error(QStringLiteral("cannot write %1: %2").arg(path, reason));
        }
        written += chunk;
    }
    if (!file.commit())
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// Writes a document's file in the Markdown folder. QSaveFile writes through a symbolic link to its
// target, wherever that is; a link planted under a document's name is replaced by the document
// instead, its target left alone.
void writeInFolder(const QString& path, const QByteArray& bytes)
{
    if (!QFileInfo(path).isSymLink())
        return writeAtomically(path, bytes);
    QTemporaryFile staging(path + QStringLiteral(".XXXXXX"));
    if (!staging.open() || staging.write(bytes) != bytes.size() || !staging.flush())
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, staging.errorString()));
    // rename(2) replaces the link itself, atomically.
    if (::rename(QFile::encodeName(staging.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    staging.setAutoRemove(false);
}

// Whether path names an entry directly in folder (the folder's own links resolved, not the entry's).
bool isInFolder(const QString& path, const QString& folder)
{
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == QFileInfo(folder).canonicalFilePath();
}

// The store's one worker: a pool of one thread runs its jobs first in, first out. Never
// destroyed, so jobs still queued at exit do not hold up static destruction.
QThreadPool* storeQueue()
{
    static QThreadPool* const queue = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return queue;
}

} // namespace

DocumentExistsError::DocumentExistsError(const QString& path)
    : Error(QStringLiteral("%1 already exists").arg(path)), m_path(path)
{
}

FileChangedError::FileChangedError(const QString& path)
    : Error(QStringLiteral("%1 was changed by another program").arg(path)), m_path(path)
{
}

QThreadPool* MarkdownService::worker()
{
    return storeQueue();
}

std::optional<FileStamp> MarkdownService::stampOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
#if defined(__APPLE__)
    const auto& modified = status.st_mtimespec;
#else
    const auto& modified = status.st_mtim;
#endif
    return FileStamp{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                     qint64(modified.tv_sec) * 1'000'000'000 + qint64(modified.tv_nsec)};
}

QString MarkdownService::copyTitleSync(const QString& title)
{
    const QDir dir(dirSync());
    for (int n = 1;; ++n) {
        const QString candidate =
            n == 1 ? QStringLiteral("%1 copy").arg(title) : QStringLiteral("%1 copy %2").arg(title).arg(n);
        if (!QFileInfo::exists(dir.filePath(fileNameForTitle(candidate))))
            return candidate;
    }
}

QString MarkdownService::fileNameForTitle(const QString& title)
{
    QString name = title;
    for (const QChar unsafe : QStringLiteral("\\/:*?\"<>|"))
        name.replace(unsafe, QLatin1Char('_'));
    // Control characters too: a NUL would cut the name short of ".md" at the system call, and a
    // newline or tab makes a name nobody can type.
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return name + QStringLiteral(".md");
}

QString MarkdownService::dirSync()
{
    const QString path = QDir(documentsDirectory()).filePath(QString::fromLatin1(directoryName));
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        throw Error(QStringLiteral("cannot create the Markdown directory %1").arg(path));
    return path;
}

QList<MarkdownFile> MarkdownService::listFilesSync(qsizetype limit)
{
    const QString dir = dirSync();
    // The directory is read and each entry looked up with the system's own calls: a folder of
    // thousands of documents is listed in a few milliseconds, and dates are made only for the
    // entries returned.
    DIR* directory = ::opendir(QFile::encodeName(dir).constData());
    if (!directory)
        throw Error(QStringLiteral("cannot list %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    struct Entry {
        qint64 modifiedMs;
        size_t order; // in the directory
        QByteArray name;
    };
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(directory)) {
        const size_t length = std::strlen(entry->d_name);
        if (length < 3 || std::strcmp(entry->d_name + length - 3, ".md") != 0)
            continue;
        struct stat info {};
        // Links are followed: a link counts when it leads to a regular file.
        if (::fstatat(::dirfd(directory), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
#if defined(__APPLE__)
        const qint64 nanoseconds = info.st_mtimespec.tv_nsec;
#else
        const qint64 nanoseconds = info.st_mtim.tv_nsec;
#endif
        entries.push_back(Entry{qint64(info.st_mtime) * 1000 + nanoseconds / 1'000'000, entries.size(),
                                QByteArray(entry->d_name, qsizetype(length))});
    }
    ::closedir(directory);
    // Newest first; equal times keep the directory's order.
    const auto before = [](const Entry& a, const Entry& b) {
        return a.modifiedMs != b.modifiedMs ? a.modifiedMs > b.modifiedMs : a.order < b.order;
    };
    const size_t count = limit < 0 ? entries.size() : std::min(entries.size(), size_t(limit));
    std::partial_sort(entries.begin(), entries.begin() + std::ptrdiff_t(count), entries.end(), before);
    QList<MarkdownFile> files;
    files.reserve(qsizetype(count));
    const QDir directoryPath(dir);
    for (size_t i = 0; i < count; ++i) {
        const QString fileName = QFile::decodeName(entries[i].name);
        files.append(MarkdownFile{directoryPath.filePath(fileName), fileName.left(fileName.size() - 3),
                                  QDateTime::fromMSecsSinceEpoch(entries[i].modifiedMs, Qt::UTC)});
    }
    return files;
}

std::optional<QString> MarkdownService::readFileSync(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(bytes);
}

QString MarkdownService::saveFileSync(const QString& title, const QString& content,
                                      const std::optional<QString>& previousPath, ExistingFile existing)
{
    const QString path = QDir(dirSync()).filePath(fileNameForTitle(title));
    // Compared before and after the write: before, because the write replaces the target's inode
    // (a hard link to it keeps the old one); after, because on a case-insensitive file system the
    // write lands on the previous path's directory entry itself.
    const bool samePathBefore = previousPath && sameFile(identityOf(*previousPath), identityOf(path));
    if (existing == ExistingFile::Refuse && !samePathBefore && (!previousPath || *previousPath != path) &&
        QFileInfo::exists(path))
        throw DocumentExistsError(path);
    writeInFolder(path, content.toUtf8());
    if (!previousPath || *previousPath == path || samePathBefore)
        return path;
    if (sameFile(identityOf(*previousPath), identityOf(path)))
        return path;
    // A document opened from elsewhere was copied in by this save; its original stays.
    if (!isInFolder(*previousPath, QFileInfo(path).absolutePath()))
        return path;
    if (QFileInfo::exists(*previousPath) && !QFile::remove(*previousPath))
        throw Error(QStringLiteral("cannot delete %1 after saving %2").arg(*previousPath, path));
    return path;
}

QFuture<QString> MarkdownService::getDir() const
{
    return runInPool(storeQueue(), &MarkdownService::dirSync);
}

QFuture<QList<MarkdownFile>> MarkdownService::listFiles() const
{
    return runInPool(storeQueue(), [] { return listFilesSync(); });
}

QFuture<std::optional<QString>> MarkdownService::readFile(const QString& path) const
{
    return runInPool(storeQueue(), [path] { return readFileSync(path); });
}

QFuture<QString> MarkdownService::saveFile(const QString& title, const QString& content,
                                           const std::optional<QString>& previousPath, ExistingFile existing) const
{
    return runInPool(storeQueue(), [title, content, previousPath, existing] {
        return saveFileSync(title, content, previousPath, existing);
    });
}

} // namespace benchloft
