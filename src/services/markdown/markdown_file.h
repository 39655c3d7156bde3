#pragma once

#include <QDateTime>
#include <QString>

namespace benchloft {

// One document of the Markdown directory as listed: its full path (the document's key), the file
// name without its last extension, and the file's last modification time (in UTC).
struct MarkdownFile {
    QString path;
    QString name;
    QDateTime modified;

    bool operator==(const MarkdownFile&) const = default;
};

// Which file a path named, and which version of it, when it was read or written: another program
// that replaces or rewrites the file changes at least one of these.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

} // namespace benchloft
