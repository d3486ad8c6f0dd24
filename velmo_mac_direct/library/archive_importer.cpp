#include "velmo_mac_direct/library/archive_importer.h"

#include "velmo_mac_direct/library/content_hash.h"
#include "velmo_mac_direct/library/import_file_lister.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <memory>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace velmo {

namespace {

struct ZipCloser {
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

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

ZipArchive openArchive(const QString &path)
{
    int error = 0;
    return ZipArchive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
}

// Tested on the archive's directory alone, before anything is hashed or written.
bool isWithinLimits(zip_t *zip, const ArchiveLimits &limits)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || count > limits.maxEntries)
        return false;
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return false;
        if (__builtin_add_overflow(total, stat.size, &total) || total > limits.maxTotalBytes)
            return false;
    }
    return true;
}

struct EntryPath {
    std::vector<QByteArray> folders; // below the destination
    QByteArray leaf; // empty for a folder entry
};

// Where an entry goes below the destination; nothing when its path is absolute
// or climbs out through "..".
std::optional<EntryPath> entryPath(const QByteArray &name, bool isFolder)
{
    if (name.startsWith('/'))
        return std::nullopt;
    EntryPath path;
    for (const QByteArray &component : name.split('/')) {
        if (component.isEmpty() || component == ".")
            continue;
        if (component == "..")
            return std::nullopt;
        path.folders.push_back(component);
    }
    if (!isFolder && !path.folders.empty()) {
        path.leaf = path.folders.back();
        path.folders.pop_back();
    }
    return path;
}

// Opens the folder below `base`, creating what is missing, without ever
// following a link.
FileDescriptor openFolder(int base, const std::vector<QByteArray> &components)
{
    FileDescriptor folder(fcntl(base, F_DUPFD_CLOEXEC, 0));
    for (const QByteArray &component : components) {
        if (!folder.isValid())
            break;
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

class Extraction {
public:
    Extraction(zip_t *zip, int destination, const ArchiveLimits &limits)
        : m_zip(zip), m_destination(destination), m_limits(limits), m_buffer(256 * 1024, Qt::Uninitialized)
    { }

    bool run()
    {
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0)
            return false;
        // Every path is checked before anything is written.
        std::vector<std::optional<EntryPath>> paths;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!name)
                return false;
            const QByteArray bytes(name);
            const quint32 mode = unixMode(zip_uint64_t(i));
            if (S_ISLNK(mode)) {
                paths.emplace_back(); // never created
                continue;
            }
            auto path = entryPath(bytes, bytes.endsWith('/') || S_ISDIR(mode));
            if (!path)
                return false;
            paths.push_back(std::move(path));
        }
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto &path = paths[size_t(i)];
            if (path && !extractEntry(zip_uint64_t(i), *path))
                return false;
        }
        return true;
    }

private:
    // The entry's Unix file type and permissions, 0 when the archive keeps none.
    quint32 unixMode(zip_uint64_t index) const
    {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
            return 0;
        return attributes >> 16;
    }

    bool extractEntry(zip_uint64_t index, const EntryPath &path)
    {
        const FileDescriptor folder = openFolder(m_destination, path.folders);
        if (!folder.isValid())
            return false;
        if (path.leaf.isEmpty())
            return true;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return false;
        FileDescriptor out(
            openat(folder.get(), path.leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!out.isValid())
            return false;
        zip_file_t *file = zip_fopen_index(m_zip, index, 0);
        if (!file)
            return false;
        // Read to the end, where libzip checks the CRC-32, counting what the
        // entry really holds: its declared size may lie.
        bool ok = true;
        quint64 written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file, m_buffer.data(), zip_uint64_t(m_buffer.size()));
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            written += quint64(n);
            m_total += quint64(n);
            if (written > stat.size || m_total > m_limits.maxTotalBytes || !writeAll(out.get(), m_buffer.data(), n)) {
                ok = false;
                break;
            }
        }
        if (zip_fclose(file) != 0)
            ok = false;
        return out.closeChecked() && ok;
    }

    zip_t *m_zip;
    int m_destination;
    const ArchiveLimits &m_limits;
    QByteArray m_buffer;
    quint64 m_total = 0;
};

bool extractArchive(const QString &archivePath, const QString &destination, const ArchiveLimits &limits)
{
    const ZipArchive zip = openArchive(archivePath);
    if (!zip)
        return false;
    const FileDescriptor folder(
        open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.isValid() && Extraction(zip.get(), folder.get(), limits).run();
}

bool existsAt(const QString &path)
{
    struct stat info { };
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Fails when anything is already at `to`: only the first of two imports of
// one archive puts its folder in place.
bool moveWithoutReplacing(const QString &from, const QString &to)
{
    return renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
               RENAME_NOREPLACE)
        == 0;
}

// The folders on the way to `path` that do not exist yet, deepest first.
QStringList missingFolders(const QString &path)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(path); !at.isEmpty() && !existsAt(at);) {
        missing.append(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    return missing;
}

// Removes the folders an import made for nothing, deepest first, as long as
// they are empty (another import may already use them).
void removeIfEmpty(const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (rmdir(QFile::encodeName(folder).constData()) != 0)
            return;
    }
}

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

std::optional<QString> ArchiveImporter::importArchive(
    const QString &archivePath, const QString &importFolder, const ArchiveLimits &limits)
{
    {
        const ZipArchive zip = openArchive(archivePath);
        if (!zip || !isWithinLimits(zip.get(), limits))
            return std::nullopt;
    }
    // An archive that cannot be hashed is never reused.
    const QString key = sha256HexOfFile(archivePath).value_or(newUuidText());
    const QString archives = QDir(importFolder).filePath(kArchivesFolderName);
    const QString staging = archives + QLatin1Char('/') + key;
    if (existsAt(staging))
        return staging;

    const QString temporary = archives + QLatin1Char('/') + kExtractingPrefix + newUuidText();
    const QStringList made = missingFolders(archives);
    if (QDir().mkpath(temporary) && extractArchive(archivePath, temporary, limits)
        && !ImportFileLister::listFiles(temporary).isEmpty() && moveWithoutReplacing(temporary, staging))
        return staging;
    QDir(temporary).removeRecursively();
    removeIfEmpty(made);
    return std::nullopt;
}

} // namespace velmo
