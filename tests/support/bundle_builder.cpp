/*
 * Builds ZIP archives in memory through libzip for tests, plus a helper that rewrites the sizes
 * they declare. add only queues entries; build writes them all into a growable buffer source,
 * closes the archive and then reads the finished bytes back from that source. withDeclaredSize
 * patches an already built archive.
 */
#include "bundle_builder.h"

#include <QtEndian>

#include <zip.h>

#include <stdexcept>

namespace benchloft::test {

BundleBuilder& BundleBuilder::add(const QString& name, const QByteArray& content, Compression compression)
{
    m_entries.append({name, content, compression});
    return *this;
}

QByteArray BundleBuilder::build() const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        throw std::runtime_error(zip_error_strerror(&error));
    // zip_close releases the archive's reference to target; this extra reference keeps the buffer
    // alive, and the zip_source_free below drops it.
    zip_source_keep(target); // read the bytes after zip_close
    for (const Entry& entry : m_entries) {
        // libzip reads the buffers when the archive is closed; m_entries outlives that.
        zip_source_t* source =
            zip_source_buffer(archive, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error(zip_strerror(archive));
        // Any value other than Stored or Bzip2 gets deflate.
        const zip_int32_t method = entry.compression == Compression::Stored  ? ZIP_CM_STORE
                                   : entry.compression == Compression::Bzip2 ? ZIP_CM_BZIP2
                                                                             : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(archive, zip_uint64_t(index), method, 0) < 0)
            throw std::runtime_error(zip_strerror(archive));
    }
    if (zip_close(archive) < 0)
        throw std::runtime_error(zip_strerror(archive));

    QByteArray bytes;
    zip_stat_t stat;
    // If opening or stat fails, an empty array is returned instead of an exception.
    if (zip_source_open(target) == 0) {
        if (zip_source_stat(target, &stat) == 0) {
            bytes.resize(qsizetype(stat.size));
            zip_source_read(target, bytes.data(), stat.size);
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

QByteArray withDeclaredSize(QByteArray zip, quint32 size)
{
    // Per the ZIP format, the uncompressed size sits 22 bytes into a local header and 24 into a
    // central directory header; every match of each signature is overwritten.
    auto patch = [&zip, size](const char* signature, int offset) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
            qToLittleEndian(size, zip.data() + at + offset);
    };
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    return zip;
}

} // namespace benchloft::test
