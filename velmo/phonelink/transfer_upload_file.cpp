/*
 * Holds one upload's bytes in a newly created file, hashing them as they arrive and refusing to
 * exceed a limit. write() takes the chunks, finish() then closes the file and gives the hash, and
 * remove() or the destructor deletes it.
 */
#include "velmo/phonelink/transfer_upload_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmo {

std::shared_ptr<TransferUploadFile> TransferUploadFile::create(const QString &path, qint64 maximumBytes)
{
    // O_EXCL makes an existing path fail, so nothing already there is overwritten.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<TransferUploadFile>(new TransferUploadFile(path, fd, maximumBytes));
}

TransferUploadFile::TransferUploadFile(QString path, int fd, qint64 maximumBytes)
    : m_path(std::move(path)), m_fd(fd), m_maximumBytes(maximumBytes)
{ }

TransferUploadFile::~TransferUploadFile()
{
    remove();
}

bool TransferUploadFile::write(const char *data, size_t size)
{
    // With a limit of 100 and 90 counted, a chunk of 20 is refused whole and the count becomes
    // 110.
    if (qint64(size) > m_maximumBytes - m_counted) {
        m_counted += qint64(size);
        m_crossedLimit = true;
        return false;
    }
    // The system may take only part of a chunk, or be interrupted by a signal, so the loop goes on
    // from what was written.
    for (size_t written = 0; written < size;) {
        const ssize_t n = ::write(m_fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const bool full = n < 0 && (errno == ENOSPC || errno == EDQUOT);
            m_writeFailure = full ? WriteFailure::noSpace : WriteFailure::other;
            return false;
        }
        written += size_t(n);
    }
    m_hasher.update(data, qsizetype(size));
    m_counted += qint64(size);
    return true;
}

QString TransferUploadFile::finish()
{
    close();
    return QString::fromLatin1(m_hasher.finish().toHex());
}

void TransferUploadFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TransferUploadFile::remove()
{
    close();
    // Unlinks once only, so the destructor cannot delete a newer file at the same path.
    if (!std::exchange(m_removed, true))
        ::unlink(QFile::encodeName(m_path).constData());
}

} // namespace velmo
