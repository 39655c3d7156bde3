#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace benchloft::test {

// Builds a ZIP archive in memory, entries in the order they are added (which is the order of
// the central directory).
class BundleBuilder {
public:
    enum class Compression { Stored, Deflate, Bzip2 };

    BundleBuilder& add(const QString& name, const QByteArray& content, Compression = Compression::Deflate);
    BundleBuilder& manifest(const QByteArray& json) { return add(QStringLiteral("manifest.json"), json); }
    QByteArray build() const;

private:
    struct Entry {
        QString name;
        QByteArray content;
        Compression compression;
    };
    QList<Entry> m_entries;
};

// The archive with every entry's declared uncompressed size replaced, as a hostile archive may
// declare it (local headers and central directory alike).
QByteArray withDeclaredSize(QByteArray zip, quint32 size);

} // namespace benchloft::test
