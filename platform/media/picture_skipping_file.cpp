#include "platform/media/picture_skipping_file.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

bool readAt(int fd, qint64 offset, unsigned char *into, qint64 length)
{
    return ::pread(fd, into, size_t(length), off_t(offset)) == ssize_t(length);
}

qint64 bigEndian(const unsigned char *bytes, int count)
{
    qint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

qint64 syncsafe(const unsigned char *bytes)
{
    return (qint64(bytes[0] & 0x7F) << 21) | (qint64(bytes[1] & 0x7F) << 14) | (qint64(bytes[2] & 0x7F) << 7)
        | qint64(bytes[3] & 0x7F);
}

// Which frames and blocks stay: none above the limit, and pictures only while
// those kept fit within it.
class Keeper {
public:
    explicit Keeper(qint64 maxBytes) : m_max(maxBytes) { }
    // `length` counts the picture's own header (its type and description)
    // too, which the limit leaves room for.
    bool keep(bool isPicture, qint64 length)
    {
        length = std::max<qint64>(0, length - kHeaderRoom);
        if (length > m_max || (isPicture && m_pictureBytes + length > m_max)) {
            m_dropped = true;
            return false;
        }
        if (isPicture)
            m_pictureBytes += length;
        return true;
    }
    qint64 pictureBytes() const { return m_pictureBytes; }
    bool dropped() const { return m_dropped; }

private:
    static constexpr qint64 kHeaderRoom = 64 * 1024;
    qint64 m_max;
    qint64 m_pictureBytes = 0;
    bool m_dropped = false;
};

struct Range {
    qint64 offset = 0;
    qint64 length = 0;
};

} // namespace

void PictureSkippingFile::addFileRange(qint64 fileOffset, qint64 length)
{
    if (length <= 0)
        return;
    if (!m_pieces.empty()) {
        Piece &last = m_pieces.back();
        if (last.fileOffset >= 0 && last.fileOffset + last.length == fileOffset) {
            last.length += length;
            m_size += length;
            return;
        }
    }
    m_pieces.push_back({m_size, length, fileOffset, {}});
    m_size += length;
}

void PictureSkippingFile::addBytes(const QByteArray &bytes)
{
    m_pieces.push_back({m_size, bytes.size(), -1, bytes});
    m_size += bytes.size();
}

PictureSkippingFile PictureSkippingFile::inspect(int fd, qint64 maxPictureBytes)
{
    PictureSkippingFile view;
    view.m_fd = fd;
    struct stat status { };
    const qint64 fileSize = ::fstat(fd, &status) == 0 ? qint64(status.st_size) : 0;
    Keeper keeper(maxPictureBytes);
    qint64 copied = 0; // the file before this is in the view
    qint64 at = 0;

    unsigned char head[10] = {};
    if (readAt(fd, 0, head, 10) && std::memcmp(head, "ID3", 3) == 0 && head[3] >= 2 && head[3] <= 4
        && (head[6] | head[7] | head[8] | head[9]) < 0x80) {
        const int version = head[3];
        const int flags = head[5];
        const bool hasFooter = version == 4 && (flags & 0x10);
        const qint64 tagEnd = 10 + syncsafe(head + 6) + (hasFooter ? 10 : 0);
        const qint64 framesEnd = tagEnd - (hasFooter ? 10 : 0);
        // Before version 4 a whole-tag unsynchronisation changes the frames'
        // bytes and sizes, and version 2 had no extended header (that bit
        // meant compression): such tags stay as they are. Version 4 keeps
        // its frames' sizes as written, unsynchronised or not.
        bool movable = version == 4 || (flags & 0x80) == 0;
        if (version == 2 && (flags & 0x40))
            movable = false;
        qint64 framesStart = 10;
        if (movable && version > 2 && (flags & 0x40)) {
            unsigned char extended[4] = {};
            const qint64 length = !readAt(fd, 10, extended, 4) ? 0
                : version == 3                                 ? 4 + bigEndian(extended, 4)
                                                               : syncsafe(extended);
            movable = length >= 6 && 10 + length <= framesEnd;
            framesStart = 10 + length;
        }
        const int frameHeader = version == 2 ? 6 : 10;
        std::vector<Range> kept;
        if (framesStart > 10)
            kept.push_back({10, framesStart - 10});
        bool padding = false;
        at = framesStart;
        while (movable && at + frameHeader <= framesEnd) {
            unsigned char frame[10] = {};
            if (!readAt(fd, at, frame, frameHeader))
                break;
            if (frame[0] == 0) {
                padding = true;
                break;
            }
            const qint64 length = version == 2 ? bigEndian(frame + 3, 3)
                : version == 3                 ? bigEndian(frame + 4, 4)
                                               : syncsafe(frame + 4);
            if (at + frameHeader + length > framesEnd)
                break;
            const bool picture = version == 2 ? std::memcmp(frame, "PIC", 3) == 0 : std::memcmp(frame, "APIC", 4) == 0;
            if (keeper.keep(picture, length))
                kept.push_back({at, frameHeader + length});
            at += frameHeader + length;
        }
        if (movable && keeper.dropped()) {
            // What could not be walked stays; padding goes.
            if (!padding && at < framesEnd)
                kept.push_back({at, framesEnd - at});
            qint64 tagSize = 0;
            for (const Range &range : kept)
                tagSize += range.length;
            // A tag left with nothing is left out whole.
            if (tagSize > 0) {
                QByteArray header(reinterpret_cast<const char *>(head), 10);
                for (int i = 0; i < 4; ++i)
                    header[9 - i] = char((tagSize >> (7 * i)) & 0x7F);
                view.addBytes(header);
                for (const Range &range : kept)
                    view.addFileRange(range.offset, range.length);
                // The footer repeats the header, "3DI" in place of "ID3".
                if (hasFooter)
                    view.addBytes(QByteArray("3DI") + header.mid(3));
            }
            copied = tagEnd;
        }
        at = tagEnd;
    } else {
        at = 0;
    }

    unsigned char magic[4] = {};
    if (readAt(fd, at, magic, 4) && std::memcmp(magic, "fLaC", 4) == 0) {
        struct Block {
            qint64 offset; // of its data
            qint64 length;
            unsigned char type;
        };
        std::vector<Block> kept;
        const bool droppedBefore = keeper.dropped();
        qint64 block = at + 4;
        bool last = false;
        while (!last) {
            unsigned char header[4] = {};
            if (!readAt(fd, block, header, 4))
                break;
            const qint64 length = bigEndian(header + 1, 3);
            if (block + 4 + length > fileSize)
                break;
            last = (header[0] & 0x80) != 0;
            const unsigned char type = header[0] & 0x7F;
            // The stream information block is always kept.
            if (type == 0 || keeper.keep(type == 6, length))
                kept.push_back({block + 4, length, type});
            block += 4 + length;
        }
        if (last && keeper.dropped() != droppedBefore) {
            view.addFileRange(copied, at + 4 - copied);
            for (size_t i = 0; i < kept.size(); ++i) {
                const Block &b = kept[i];
                const char header[4] = {char(b.type | (i + 1 == kept.size() ? 0x80 : 0)), char(b.length >> 16),
                    char(b.length >> 8), char(b.length)};
                view.addBytes(QByteArray(header, 4));
                view.addFileRange(b.offset, b.length);
            }
            copied = block;
        }
    }

    view.addFileRange(copied, fileSize - copied);
    view.m_skips = keeper.dropped();
    view.m_keptPictureBytes = keeper.pictureBytes();
    return view;
}

qint64 PictureSkippingFile::keptPictureBytesOf(const QByteArray &encodedPath)
{
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat status { };
    const qint64 bytes = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? inspect(fd).keptPictureBytes() : 0;
    ::close(fd);
    return bytes;
}

qint64 PictureSkippingFile::read(qint64 offset, char *into, qint64 length) const
{
    qint64 done = 0;
    auto piece = std::upper_bound(
        m_pieces.begin(), m_pieces.end(), offset, [](qint64 at, const Piece &p) { return at < p.start; });
    if (piece == m_pieces.begin())
        return 0;
    --piece;
    while (done < length && piece != m_pieces.end()) {
        const qint64 within = offset + done - piece->start;
        const qint64 count = std::min(length - done, piece->length - within);
        if (count <= 0) {
            ++piece;
            continue;
        }
        if (piece->fileOffset < 0) {
            std::memcpy(into + done, piece->bytes.constData() + within, size_t(count));
        } else {
            const ssize_t got = ::pread(m_fd, into + done, size_t(count), off_t(piece->fileOffset + within));
            if (got < 0)
                return done > 0 ? done : -1;
            done += got;
            if (got < count)
                return done; // the file ends early
            continue;
        }
        done += count;
    }
    return done;
}

} // namespace velmo
