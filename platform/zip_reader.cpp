/*
 * Reads ZIP archives through libzip and unpacks single entries below a folder. open() gives a
 * reader that owns the archive handle; entries() lists what the directory declares, placement()
 * turns an entry's name into folder components and a leaf, and Extraction::write() puts the
 * entry's bytes there. Folders are walked by descriptor from the destination opened in the
 * constructor, so renaming a path meanwhile does not redirect a write. One byte budget and one
 * buffer serve all writes of an Extraction, which refers to its reader and must not outlive it.
 */
#include "platform/zip_reader.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zip.h>

namespace velmo {

namespace {

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        // Swapping hands the old descriptor to `other`, whose destructor closes it; openFolder()
        // relies on this to let go of each parent as it steps down.
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Closes now, reporting whether the last writes reached the file.
    bool closeChecked() { return close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

// Opens the folder below `base`, creating what is missing, without ever
// following a link.
FileDescriptor openFolder(int base, const std::vector<QByteArray> &components)
{
    // A duplicate, because the returned object closes what it holds while `base` has to stay open
    // for the next entry. With no components the result is the base folder itself.
    FileDescriptor folder(fcntl(base, F_DUPFD_CLOEXEC, 0));
    for (const QByteArray &component : components) {
        if (!folder.isValid())
            break;
        // EEXIST is also what a file or a link of this name gives; the openat() below then refuses
        // it, and the invalid descriptor ends the loop.
        if (mkdirat(folder.get(), component.constData(), 0755) != 0 && errno != EEXIST)
            return FileDescriptor();
        folder = FileDescriptor(
            openat(folder.get(), component.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

std::unique_ptr<ZipReader> ZipReader::open(const QString &path)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return nullptr;
    return std::unique_ptr<ZipReader>(new ZipReader(zip));
}

ZipReader::~ZipReader()
{
    zip_discard(m_zip);
}

std::optional<QList<ZipReader::Entry>> ZipReader::entries() const
{
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0)
        return std::nullopt;
    QList<Entry> entries;
    entries.reserve(count);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        const char *name = zip_get_name(m_zip, index, ZIP_FL_ENC_GUESS);
        if (!name || zip_stat_index(m_zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        Entry entry {QByteArray(name), Kind::file, stat.size};
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, octal
        // 120777, a symbolic link. For another system the mode is 0, so the name alone decides
        // between file and folder.
        const quint32 mode
            = zip_file_get_external_attributes(m_zip, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX
            ? attributes >> 16
            : 0;
        if (S_ISLNK(mode))
            entry.kind = Kind::symbolicLink;
        else if (entry.name.endsWith('/') || S_ISDIR(mode))
            entry.kind = Kind::folder;
        entries.append(std::move(entry));
    }
    return entries;
}

// Splits the name at its slashes, dropping empty and "." components: "a//./b.txt" gives the folder
// "a" and the leaf "b.txt". A ".." is refused wherever it stands, so "a/../b" fails too. A
// symbolic link is placed as a file would be.
std::optional<ZipReader::Placement> ZipReader::placement(const Entry &entry)
{
    if (entry.name.startsWith('/'))
        return std::nullopt;
    Placement placement;
    for (const QByteArray &component : entry.name.split('/')) {
        if (component.isEmpty() || component == ".")
            continue;
        if (component == "..")
            return std::nullopt;
        placement.folders.push_back(component);
    }
    if (entry.kind != Kind::folder && !placement.folders.empty()) {
        placement.leaf = placement.folders.back();
        placement.folders.pop_back();
    }
    return placement;
}

ZipReader::Extraction::Extraction(ZipReader &reader, const QString &destination, quint64 maxTotalBytes)
    : m_reader(reader),
      m_destination(
          ::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
      m_budget(maxTotalBytes),
      m_buffer(256 * 1024, Qt::Uninitialized)
{ }

ZipReader::Extraction::~Extraction()
{
    if (m_destination >= 0)
        close(m_destination);
}

bool ZipReader::Extraction::write(qint64 index, const Placement &placement)
{
    if (!isValid() || index < 0)
        return false;
    const FileDescriptor folder = openFolder(m_destination, placement.folders);
    if (!folder.isValid())
        return false;
    if (placement.leaf.isEmpty())
        return true;
    zip_t *zip = m_reader.m_zip;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return false;
    FileDescriptor out(
        openat(folder.get(), placement.leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.isValid())
        return false;
    zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(index), 0);
    if (!file)
        return false;
    // Read to the end, where libzip checks the CRC-32, counting what the
    // entry really holds: its declared size may lie.
    bool ok = true;
    quint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, m_buffer.data(), zip_uint64_t(m_buffer.size()));
        if (n <= 0) {
            ok = n == 0 && written == stat.size;
            break;
        }
        written += quint64(n);
        // Checked before the chunk is written, so neither limit is passed on disk: an entry
        // declaring 10 bytes that yields 4096 fails with nothing written.
        if (written > stat.size || quint64(n) > m_budget || !writeAll(out.get(), m_buffer.data(), n)) {
            ok = false;
            break;
        }
        // Bytes written stay charged even when this entry fails later, since its partial file may
        // remain.
        m_budget -= quint64(n);
    }
    if (zip_fclose(file) != 0)
        ok = false;
    return out.closeChecked() && ok;
}

} // namespace velmo
