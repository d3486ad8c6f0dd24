/*
 * Gives tests two ways to run out of room: a tmpfs of limited size mounted over a temporary
 * folder, and a cap on file size for the whole process. Each takes effect in its constructor and
 * is undone in its destructor. The disk's filler file links fill(), which grows it until writes
 * fall short, with release(), which deletes it.
 */
#include "tests/support/small_disk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velmo::test {

namespace {
const QString kFillerName = QStringLiteral(".filler");
}

ScopedSmallDisk::ScopedSmallDisk(qint64 bytes)
{
    if (!m_folder.isValid())
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    m_active = ::mount("velmo-small-disk", QFile::encodeName(m_folder.path()).constData(), "tmpfs",
                   MS_NOSUID | MS_NODEV, options.constData())
        == 0;
}

ScopedSmallDisk::~ScopedSmallDisk()
{
    // The unmount comes before m_folder is destroyed and deletes its folder; MNT_DETACH lets it
    // succeed even with files still open there.
    if (m_active)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

void ScopedSmallDisk::fill()
{
    const int fd
        = ::open(QFile::encodeName(filePath(kFillerName)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray chunk(64 * 1024, 'f');
    // Smaller and smaller pieces, down to the last byte.
    for (qsizetype piece = chunk.size(); piece > 0; piece /= 2) {
        // A short or failed write ends the round; the piece then halves, from 65536 down to 1.
        while (::write(fd, chunk.constData(), size_t(piece)) == piece) { }
    }
    ::close(fd);
}

void ScopedSmallDisk::release()
{
    QFile::remove(filePath(kFillerName));
}

qint64 ScopedSmallDisk::freeBytes() const
{
    struct statvfs status { };
    if (::statvfs(QFile::encodeName(path()).constData(), &status) != 0)
        return -1;
    return qint64(status.f_bavail) * qint64(status.f_frsize);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(qint64 bytes)
{
    // The signal a write past the limit raises would end the process.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    struct rlimit limit = m_previous;
    // Only the soft limit drops, so the destructor can raise it again without privileges.
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace velmo::test
