#pragma once

#include "core/error.h"
#include "markdown_file.h"

#include <QFuture>
#include <QList>
#include <QString>

class QThreadPool;

#include <optional>

namespace benchloft {

// A save would have replaced the file of another document; nothing was written.
class DocumentExistsError : public Error {
public:
    explicit DocumentExistsError(const QString& path);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// A save would have replaced a version of the file that another program wrote since it was read
// or written here; nothing was written.
class FileChangedError : public Error {
public:
    explicit FileChangedError(const QString& path);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The user's Markdown documents: one UTF-8 ".md" file per document in "benchLoft_markdowns" under
// the documents directory. Stateless; every operation goes to the file system on one worker
// thread shared by all instances, in the order the calls were made, so a later save of a
// document always lands after an earlier one and a read sees every save requested before it.
// File-system failures arrive as Error inside the future.
class MarkdownService {
public:
    static constexpr const char* directoryName = "benchLoft_markdowns";

    // What a save does when the title's file already exists and is not the previous path's file.
    enum class ExistingFile {
        Replace, // overwrite it
        Refuse,  // write nothing and fail with DocumentExistsError
    };

    // The directory, created with missing parents.
    QFuture<QString> getDir() const;
    // Regular files (links judged by their target) directly in the directory whose path ends in
    // ".md" exactly, newest modification first.
    QFuture<QList<MarkdownFile>> listFiles() const;
    // The whole file as UTF-8, or nothing when no file exists at path.
    QFuture<std::optional<QString>> readFile(const QString& path) const;
    // Writes content atomically to the directory under the title's file name and, when
    // previousPath names a different file in the directory, deletes that file afterwards (a file
    // elsewhere, opened from outside, stays). A symbolic link under the title's name is replaced,
    // never written through. A failed write throws and leaves every file as it was. Returns the
    // path written.
    QFuture<QString> saveFile(const QString& title, const QString& content,
                              const std::optional<QString>& previousPath = std::nullopt,
                              ExistingFile existing = ExistingFile::Replace) const;

    // The first of "<title> copy", "<title> copy 2", … whose file does not exist yet.
    static QString copyTitleSync(const QString& title);
    // The stamp of the file at path (links followed); nothing when there is none.
    static std::optional<FileStamp> stampOf(const QString& path);

    // The store's one worker, for jobs that must keep their place among its reads and writes.
    static QThreadPool* worker();

    // The title with each of \ / : * ? " < > | and every control character replaced by "_",
    // then ".md" appended.
    static QString fileNameForTitle(const QString& title);

    // The blocking forms the futures run; for callers already off the UI thread.
    static QString dirSync();
    // The documents, newest first; with a limit, only the limit newest (the others are never
    // turned into entries).
    static QList<MarkdownFile> listFilesSync(qsizetype limit = -1);
    static std::optional<QString> readFileSync(const QString& path);
    static QString saveFileSync(const QString& title, const QString& content,
                                const std::optional<QString>& previousPath,
                                ExistingFile existing = ExistingFile::Replace);
};

} // namespace benchloft
