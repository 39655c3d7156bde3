#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QStringList>

#include <memory>
#include <optional>

namespace benchloft {

// A ZIP archive read from memory or from a file (stored, deflate and bzip2 entries). Errors throw
// Error with the archive reader's message. One thread at a time.
class ZipArchive {
public:
    explicit ZipArchive(const QByteArray& bytes);
    // Reads the archive from the file at path as entries are read, never the whole file at once.
    static std::unique_ptr<ZipArchive> openFile(const QString& path);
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
    // The uncompressed size the archive declares for an entry (-1 when it declares none).
    qint64 declaredSize(qsizetype index) const;
    // The entry's uncompressed bytes as a sequential device, inflated as they are read; the
    // archive must outlive it. A reader takes at most the declared size, so that bounds it.
    std::unique_ptr<QIODevice> openEntry(qsizetype index) const;

private:
    ZipArchive();
    void readNames();

    struct Private;
    std::unique_ptr<Private> d;
    QStringList m_names;
};

} // namespace benchloft
