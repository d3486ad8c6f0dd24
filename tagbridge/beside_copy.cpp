/*
 * Replaces a file by way of a copy made in the same folder, so that its name leads to either the
 * old content or the complete new one. The constructor resolves the path and records the file's
 * status, make() creates and fills the copy, and commit() gives it the original's owner and mode,
 * flushes it and renames it over the original. `m_made` says that a copy exists which this object
 * must remove; the destructor does so unless commit() got past its rename.
 */
#include "tagbridge/beside_copy.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace velmo {

namespace {

constexpr size_t kCopyChunkBytes = 1024 * 1024;
// removeLeftovers() finds copies by this prefix and reads the process id right behind it, so
// make() has to keep that order in the name.
constexpr const char *kCopyPrefix = ".velmo-saving-";

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Closes now, reporting what close() says (a last write-back may fail).
    bool close()
    {
        // Forgotten before closing, so the destructor does not close the number again, even when
        // close() fails.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::pair<std::string, std::string> split(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

bool copyBytes(int from, int to, std::uint64_t size)
{
    std::uint64_t copied = 0;
    while (copied < size) {
        // Null offsets move both file positions, so the read loop below can take over where this
        // one stopped when the file system does not support the call.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kCopyChunkBytes, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;
        if (n <= 0)
            return false;
        copied += std::uint64_t(n);
    }
    // A full chunk is requested even near the end, so a source that grew can overshoot: 12 bytes
    // copied for a size of 10 is a failure.
    if (copied >= size)
        return copied == size;
    std::vector<char> buffer(kCopyChunkBytes);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return copied == size;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(to, buffer.data() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            written += w;
        }
        copied += std::uint64_t(n);
    }
}

void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

} // namespace

BesideCopy::BesideCopy(const char *original)
{
    // Links are resolved so that the rename replaces the file itself and not a link to it. On
    // failure `m_original` stays empty, which make() reports as failed.
    char resolved[PATH_MAX];
    if (original && ::realpath(original, resolved))
        m_original = resolved;
    // Its times before anything reads it.
    if (!m_original.empty() && ::stat(m_original.c_str(), &m_status) != 0)
        m_original.clear();
}

BesideCopy::~BesideCopy()
{
    if (m_made)
        ::unlink(m_copy.c_str());
}

BesideCopy::Status BesideCopy::make(std::uint64_t extraBytes, const Writer &write)
{
    if (m_original.empty())
        return Status::failed;
    // Never waits on a pipe or a device: only a regular file is copied.
    Descriptor source(::open(m_original.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The inode and device must still be those the constructor saw; otherwise the recorded size,
    // owner and mode would belong to another file.
    struct stat opened { };
    if (source.get() < 0 || ::fstat(source.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
        || opened.st_ino != m_status.st_ino || opened.st_dev != m_status.st_dev)
        return Status::failed;
    // A file its user cannot write stays as it is, though its folder may allow
    // replacing it.
    if (Descriptor writable(::open(m_original.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        writable.get() < 0)
        return Status::failed;

    const auto [folder, name] = split(m_original);
    // With 1000 free blocks of 4096 bytes, 4096000 in all, a file of 4000000 bytes and 100000
    // extra gets noRoom. If the query itself fails, the copy is tried anyway.
    struct statvfs disk { };
    if (::fstatvfs(source.get(), &disk) == 0
        && std::uint64_t(disk.f_bavail) * disk.f_frsize < std::uint64_t(m_status.st_size) + extraBytes)
        return Status::noRoom;

    std::random_device random;
    // In the original's folder, because rename() does not work across file systems.
    m_copy = folder + "/" + kCopyPrefix + std::to_string(::getpid()) + "-" + std::to_string(random()) + "-" + name;
    Descriptor copy(::open(m_copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy.get() < 0)
        return errno == ENOSPC ? Status::noRoom : Status::failed;
    // Set before filling, so the destructor also removes a copy that failed halfway.
    m_made = true;
    // Cleared so that an old ENOSPC is not taken for this copy's error; saved again below because
    // close() may overwrite it.
    errno = 0;
    const bool copied = write ? write(source.get(), copy.get())
                              : copyBytes(source.get(), copy.get(), std::uint64_t(m_status.st_size));
    const int error = errno;
    if (!copy.close() || !copied)
        return error == ENOSPC || errno == ENOSPC ? Status::noRoom : Status::failed;
    return Status::ready;
}

// Needs a copy made by make(): with an empty path the query fails and the answer is false.
bool BesideCopy::hasRoomLeft() const
{
    struct statvfs disk { };
    return ::statvfs(m_copy.c_str(), &disk) == 0 && disk.f_bavail > 0;
}

bool BesideCopy::commit()
{
    if (!m_made)
        return false;
    {
        Descriptor copy(::open(m_copy.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (copy.get() < 0)
            return false;
        // Owner first: a change of owner clears the set-id bits.
        (void)::fchown(copy.get(), m_status.st_uid, m_status.st_gid);
        // The mask drops the file type and keeps permissions, set-id and sticky bits: 0100644
        // becomes 0644.
        if (::fchmod(copy.get(), m_status.st_mode & 07777) != 0)
            return false;
        // The access time stays; the change makes a new modification time.
        const struct timespec times[2] = {m_status.st_atim, {0, UTIME_NOW}};
        (void)::futimens(copy.get(), times);
        // Flushed before the rename, or a crash could leave the original's name on content that
        // never reached the disk.
        if (::fsync(copy.get()) != 0 || !copy.close())
            return false;
    }
    if (::rename(m_copy.c_str(), m_original.c_str()) != 0)
        return false;
    // The copy's name is gone now, so the destructor has nothing to remove. A failed rename leaves
    // this set and the original untouched.
    m_made = false;
    syncFolder(split(m_original).first);
    removeLeftovers();
    return true;
}

// Copies left in this folder by saves killed before their rename.
void BesideCopy::removeLeftovers() const
{
    DIR *listing = ::opendir(split(m_original).first.c_str());
    if (!listing)
        return;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, kCopyPrefix, std::strlen(kCopyPrefix)) != 0)
            continue;
        // atol() stops at the "-" after the number: ".velmo-saving-1234-99-a.mp3" gives 1234.
        // Without digits it gives 0, which is skipped, as kill() would take it for the process
        // group. Signal 0 only asks whether the process exists; an error other than ESRCH, such as
        // EPERM for another user's process, keeps the copy.
        const pid_t pid = pid_t(std::atol(entry->d_name + std::strlen(kCopyPrefix)));
        // One save at a time in this process: any copy of its own is left over.
        if (pid > 0 && (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace velmo
