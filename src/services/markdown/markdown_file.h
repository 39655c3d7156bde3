#pragma once

#include <QDateTime>
#include <QString>

namespace benchloft {

// One document of the Markdown directory as listed: its full path (the document's key), the file
// name without its last extension, and the file's last modification time (local).
struct MarkdownFile {
    QString path;
    QString name;
    QDateTime modified;

    bool operator==(const MarkdownFile&) const = default;
};

} // namespace benchloft
