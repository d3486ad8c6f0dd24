/*
 * Presents a PictureSkippingFile to TagLib as a stream, with sizes and positions counted in the
 * view and not in the stored file. It either owns the descriptor it opened or borrows a view whose
 * file must stay open while it reads.
 */
#include "tagbridge/picture_skipping_stream.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

std::unique_ptr<PictureSkippingStream> PictureSkippingStream::open(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status { };
    // Checks the opened descriptor, not the path, so the file tested is the file read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PictureSkippingStream>(
        new PictureSkippingStream(path, fd, PictureSkippingFile::inspect(fd)));
}

std::unique_ptr<PictureSkippingStream> PictureSkippingStream::over(const PictureSkippingFile &view, const char *name)
{
    return std::unique_ptr<PictureSkippingStream>(new PictureSkippingStream(name, -1, view));
}

PictureSkippingStream::PictureSkippingStream(std::string path, int fd, PictureSkippingFile view)
    : m_path(std::move(path)), m_fd(fd), m_view(std::move(view))
{ }

PictureSkippingStream::~PictureSkippingStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TagLib::ByteVector PictureSkippingStream::readBlock(unsigned long length)
{
    // A damaged header may ask for more than the file holds.
    const qint64 wanted
        = std::clamp<qint64>(m_view.size() - m_position, 0, qint64(std::min<unsigned long>(length, 0x7FFFFFFFul)));
    // With 1,000 bytes in view and the position at 900, a request for 500 gives 100; past the end
    // it gives none.
    TagLib::ByteVector bytes(static_cast<unsigned int>(wanted), '\0');
    const qint64 got = wanted > 0 ? m_view.read(m_position, bytes.data(), wanted) : 0;
    if (got < wanted)
        bytes.resize(static_cast<unsigned int>(std::max<qint64>(got, 0)));
    m_position += std::max<qint64>(got, 0);
    return bytes;
}

void PictureSkippingStream::seek(long offset, Position p)
{
    qint64 base = 0;
    if (p == Current)
        base = m_position;
    else if (p == End)
        base = m_view.size();
    // From the end, -128 in 1,000 bytes gives 872. A position before the start becomes 0.
    m_position = std::max<qint64>(0, base + offset);
}

} // namespace velmo
