/*
 * Gives read-only access to ZIP archives through the libzip table loaded at run time. An archive
 * opens from a path or from bytes in memory, and its entry names are read once into m_names at
 * opening. Entries are then read by index, either as a sequential device that inflates on demand
 * or whole up to a byte limit. Failures throw Error carrying libzip's message. The handle is
 * released with zip_discard, which frees it without writing anything back.
 */
#include "zip_archive.h"

#include "core/error.h"
#include "libzip.h"

#include <QFile>

#include <cerrno>

namespace benchloft {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { libzip::calls().zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { libzip::calls().zip_fclose(file); }
};

// Builds "<what>: <libzip message>" from either an OwnedError or an error struct that libzip keeps
// for an archive or file.
[[noreturn]] void fail(const QString& what, zip_error_t* error)
{
    throw Error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(libzip::calls().zip_error_strerror(error))));
}

// Owns a zip_error_t of our own (errors returned by libzip for an archive or file belong to it).
struct OwnedError {
    zip_error_t error;
    OwnedError() { libzip::calls().zip_error_init(&error); }
    ~OwnedError() { libzip::calls().zip_error_fini(&error); }
    OwnedError(const OwnedError&) = delete;
    OwnedError& operator=(const OwnedError&) = delete;
};

} // namespace

struct ZipArchive::Private {
    QByteArray bytes; // an archive in memory reads from this buffer for its whole life
    std::unique_ptr<zip_t, ArchiveCloser> archive;
};

ZipArchive::ZipArchive() : d(std::make_unique<Private>()) {}

std::unique_ptr<ZipArchive> ZipArchive::openFile(const QString& path)
{
    // If a throw follows, the unique_ptr frees the half-made object; the handle is stored only
    // once it is open.
    std::unique_ptr<ZipArchive> archive(new ZipArchive);
    int code = 0;
    zip_t* opened = libzip::calls().zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!opened) {
        // Said plainly: this is what a user who picked the wrong file reads.
        if (code == ZIP_ER_NOZIP)
            throw Error(QStringLiteral("not a ZIP archive"));
        // zip_open reports only an integer code. It is put into a zip_error_t of our own, with
        // errno as the system part, just to get libzip's text for it.
        OwnedError error;
        libzip::calls().zip_error_set(&error.error, code, errno);
        fail(QStringLiteral("cannot read the archive"), &error.error);
    }
    archive->d->archive.reset(opened);
    archive->readNames();
    return archive;
}

ZipArchive::ZipArchive(const QByteArray& bytes) : d(std::make_unique<Private>())
{
    // Free flag 0 below means libzip reads this buffer without owning it, so d->bytes must outlive
    // the archive, which Private guarantees.
    d->bytes = bytes;
    OwnedError opening;
    zip_source_t* source = libzip::calls().zip_source_buffer_create(d->bytes.constData(), zip_uint64_t(d->bytes.size()),
                                                                    0, &opening.error);
    if (!source)
        fail(QStringLiteral("cannot read the archive"), &opening.error);
    zip_t* archive = libzip::calls().zip_open_from_source(source, ZIP_RDONLY, &opening.error);
    // On failure zip_open_from_source leaves the source with its caller, so it is freed here
    // before throwing.
    if (!archive) {
        libzip::calls().zip_source_free(source);
        fail(QStringLiteral("not a ZIP archive"), &opening.error);
    }
    d->archive.reset(archive);
    readNames();
}

void ZipArchive::readNames()
{
    zip_t* archive = d->archive.get();
    // A negative count, which is an error, skips the loop and leaves no names.
    const zip_int64_t count = libzip::calls().zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = libzip::calls().zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // A missing name keeps its slot as an empty string, so m_names stays indexed like the
        // archive.
        m_names.append(name ? QString::fromUtf8(name) : QString());
    }
}

ZipArchive::~ZipArchive() = default;

// Returns the uncompressed size the archive declares, not checked against the data. Returns -1
// when the entry cannot be stat'ed or records no size.
qint64 ZipArchive::declaredSize(qsizetype index) const
{
    zip_stat_t stat;
    libzip::calls().zip_stat_init(&stat);
    if (libzip::calls().zip_stat_index(d->archive.get(), zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return -1;
    return qint64(stat.size);
}

namespace {

// One entry, inflated as it is read.
class EntryDevice : public QIODevice {
public:
    // Opens itself read-only at once so it is usable as returned. It owns the zip file and closes
    // it when destroyed.
    EntryDevice(zip_file_t* file, QString name) : m_file(file), m_name(std::move(name)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Passes on zip_fread's result: bytes inflated, 0 at the end, or -1 with errorString set.
        const zip_int64_t n = libzip::calls().zip_fread(m_file.get(), data, zip_uint64_t(maxSize));
        if (n < 0)
            setErrorString(QStringLiteral("cannot read entry %1: %2")
                               .arg(m_name, QString::fromUtf8(libzip::calls().zip_error_strerror(
                                                libzip::calls().zip_file_get_error(m_file.get())))));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<zip_file_t, FileCloser> m_file;
    QString m_name;
};

} // namespace

// The name is copied into the device for its error messages; an index past m_names gives an empty
// name there.
std::unique_ptr<QIODevice> ZipArchive::openEntry(qsizetype index) const
{
    zip_file_t* file = libzip::calls().zip_fopen_index(d->archive.get(), zip_uint64_t(index), 0);
    if (!file)
        fail(QStringLiteral("cannot open entry %1").arg(m_names.value(index)),
             libzip::calls().zip_get_error(d->archive.get()));
    return std::make_unique<EntryDevice>(file, m_names.value(index));
}

// Returns nullopt when the entry is over maxBytes. The declared size is checked first, then the
// bytes actually inflated, so an entry with no declared size, or a smaller one than its data,
// still stops at the limit.
std::optional<QByteArray> ZipArchive::readAtMost(qsizetype index, qint64 maxBytes) const
{
    zip_stat_t stat;
    libzip::calls().zip_stat_init(&stat);
    // A declared size already past the limit fails before anything is inflated.
    if (libzip::calls().zip_stat_index(d->archive.get(), zip_uint64_t(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxBytes))
        return std::nullopt;
    std::unique_ptr<zip_file_t, FileCloser> file(
        libzip::calls().zip_fopen_index(d->archive.get(), zip_uint64_t(index), 0));
    if (!file)
        fail(QStringLiteral("cannot open entry %1").arg(m_names.value(index)),
             libzip::calls().zip_get_error(d->archive.get()));
    QByteArray content;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = libzip::calls().zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            fail(QStringLiteral("cannot read entry %1").arg(m_names.value(index)),
                 libzip::calls().zip_file_get_error(file.get()));
        if (n == 0)
            break;
        // With maxBytes 100000, a second 65536-byte chunk after 65536 would make 131072, so the
        // function returns nullopt before appending. content never exceeds maxBytes.
        if (content.size() + n > maxBytes)
            return std::nullopt;
        content.append(buffer, qsizetype(n));
    }
    return content;
}

} // namespace benchloft
