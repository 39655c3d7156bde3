#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <optional>

namespace benchloft {

// A ZIP archive read from memory (stored, deflate and bzip2 entries). Errors throw Error with
// the archive reader's message.
class ZipArchive {
public:
    explicit ZipArchive(const QByteArray& bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Entry names in central-directory order.
    const QStringList& entryNames() const { return m_names; }
    // Index of the entry with exactly this name, or -1.
    qsizetype indexOf(const QString& name) const { return m_names.indexOf(name); }
    // The uncompressed bytes of an entry (empty for an entry without content), or nothing when
    // the entry inflates to more than maxBytes. The limit holds while inflating, whatever size
    // the archive declares, so a small archive cannot make this allocate more than maxBytes.
    std::optional<QByteArray> readAtMost(qsizetype index, qint64 maxBytes) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    QStringList m_names;
};

} // namespace benchloft
