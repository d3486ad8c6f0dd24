/*
 * Opens a path first and then checks the descriptor with fstat, so the file that is judged is the
 * file that is read, even if the path is replaced in between.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

std::optional<QByteArray> readRegularFile(const QByteArray &encodedPath, qint64 maxBytes, bool followLinks)
{
    // open() stops at the first zero byte, so a path holding one would name another file.
    if (encodedPath.isEmpty() || encodedPath.contains('\0'))
        return std::nullopt;
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(encodedPath.constData(), flags);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes) {
        // One byte more than the size tells a file that grew meanwhile.
        QByteArray data(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // With a size of 10 the buffer takes 11 bytes: 11 read means the file grew, fewer than 10
        // that it shrank.
        if (done == qsizetype(info.st_size)) {
            data.truncate(done);
            bytes = std::move(data);
        }
    }
    ::close(fd);
    return bytes;
}

OpenRegularFile::OpenRegularFile(const QByteArray &encodedPath)
{
    if (encodedPath.isEmpty() || encodedPath.contains('\0'))
        return;
    // O_NOCTTY keeps a terminal opened by this path from becoming the controlling one.
    m_fd = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info { };
    if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(m_fd);
        // Marks it closed, so the destructor does not close the number again.
        m_fd = -1;
    }
}

OpenRegularFile::~OpenRegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace velmo
