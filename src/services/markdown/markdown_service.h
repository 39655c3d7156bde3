#pragma once

#include "markdown_file.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace benchloft {

// The user's Markdown documents: one UTF-8 ".md" file per document in "benchLoft_markdowns" under
// the documents directory. Stateless; every operation runs on a worker thread and goes to the
// file system, and file-system failures arrive as Error inside the future.
class MarkdownService {
public:
    static constexpr const char* directoryName = "benchLoft_markdowns";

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
                              const std::optional<QString>& previousPath = std::nullopt) const;

    // The title with each of \ / : * ? " < > | and every control character replaced by "_",
    // then ".md" appended.
    static QString fileNameForTitle(const QString& title);

    // The blocking forms the futures run; for callers already off the UI thread.
    static QString dirSync();
    static QList<MarkdownFile> listFilesSync();
    static std::optional<QString> readFileSync(const QString& path);
    static QString saveFileSync(const QString& title, const QString& content,
                                const std::optional<QString>& previousPath);
};

} // namespace benchloft
