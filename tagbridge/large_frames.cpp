/*
 * Carries oversized ID3v2 frames around a TagLib save without loading them. First the left-out
 * frames are described by a ready version 2.4 header and the place of their body, then the view
 * without them is written out for TagLib to change, and last the saved result is merged with the
 * bodies. Only offsets are kept for the bodies, so the merge must read the same, unchanged file
 * that was described. Output goes to the descriptor's current position, so the order of the writes
 * is the layout of the new file.
 */
#include "tagbridge/large_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

constexpr qint64 kChunkBytes = 1024 * 1024;
// Four bytes of seven bits each: at most 268,435,455.
constexpr qint64 kMaxTagBytes = (qint64(1) << 28) - 1; // a synchsafe size

qint64 syncsafe(const unsigned char *bytes)
{
    // The bytes 00 00 02 01 give 2 * 128 + 1 = 257.
    return (qint64(bytes[0] & 0x7F) << 21) | (qint64(bytes[1] & 0x7F) << 14) | (qint64(bytes[2] & 0x7F) << 7)
        | qint64(bytes[3] & 0x7F);
}

QByteArray syncsafeBytes(qint64 value)
{
    QByteArray bytes(4, '\0');
    // Filled from the last byte backwards: 257 becomes 00 00 02 01. Bits above the 28th are
    // dropped, so callers must refuse larger values.
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char((value >> (7 * i)) & 0x7F);
    return bytes;
}

bool writeAll(int to, const char *bytes, qint64 length)
{
    while (length > 0) {
        // One call may take fewer bytes than asked, hence the loop over the rest.
        const ssize_t written = ::write(to, bytes, size_t(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= written;
    }
    return true;
}

// pread leaves the position of `from` alone, while `to` advances with each write, so successive
// calls append. A length of 0 copies nothing and succeeds.
bool copyRange(int from, qint64 offset, qint64 length, int to)
{
    std::vector<char> buffer(size_t(std::min(length, kChunkBytes)));
    while (length > 0) {
        const ssize_t got
            = ::pread(from, buffer.data(), size_t(std::min<qint64>(length, qint64(buffer.size()))), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO; // the file ended early
            return false;
        }
        if (!writeAll(to, buffer.data(), got))
            return false;
        offset += got;
        length -= got;
    }
    return true;
}

// Bytes of an ID3v2.3 tag unsynchronised as a whole, as its reader sees them:
// a zero after 0xFF is left out.
class Unsynchronised {
public:
    // The offset counts bytes as stored, whereas read() counts bytes after decoding.
    Unsynchronised(int fd, qint64 offset) : m_fd(fd), m_position(offset) { }

    qint64 position() const { return m_position; }

    // Up to `length` bytes; fewer at the end of the file, -1 on an error.
    qint64 read(char *into, qint64 length)
    {
        qint64 done = 0;
        while (done < length) {
            const int byte = storedByte(m_position);
            // An error gives -1 even when some bytes were already decoded; the end of the file
            // gives what was read so far.
            if (byte < 0)
                return byte == -1 ? done : -1;
            ++m_position;
            // The zero is passed over even when 0xFF is the last byte asked for, so position()
            // points at the next real byte. Stored FF 00 E0 reads as FF E0 and moves the position
            // by three.
            if (byte == 0xFF && storedByte(m_position) == 0)
                ++m_position;
            into[done++] = char(byte);
        }
        return done;
    }

private:
    // -1 at the end, -2 on an error.
    int storedByte(qint64 at)
    {
        // Refilling starts exactly at the wanted byte, so a 0xFF and its zero may fall on either
        // side of a chunk's end.
        if (at < m_bufferStart || at >= m_bufferStart + qint64(m_buffer.size())) {
            m_buffer.resize(size_t(kChunkBytes));
            const ssize_t got = ::pread(m_fd, m_buffer.data(), m_buffer.size(), off_t(at));
            m_buffer.resize(size_t(std::max<ssize_t>(got, 0)));
            m_bufferStart = at;
            if (got <= 0)
                return got == 0 ? -1 : -2;
        }
        // The cast keeps 0xFF at 255; as a signed char it would be -1, the mark for the end of the
        // file.
        return static_cast<unsigned char>(m_buffer[size_t(at - m_bufferStart)]);
    }

    int m_fd;
    qint64 m_position;
    std::vector<char> m_buffer;
    qint64 m_bufferStart = 0;
};

} // namespace

std::optional<LargeFrames> LargeFrames::of(const PictureSkippingFile &view, int fd)
{
    const PictureSkippingFile::LeadingTag &tag = view.leadingTag();
    if (!view.leavesOutOnlyLeadingFrames() || tag.leftOutFrames.empty())
        return std::nullopt;
    // Version 2.4 unsynchronises frame by frame; its tag's flag says all of
    // them are, which a frame's own flag may not repeat.
    const bool unsynchronised = (tag.flags & 0x80) != 0;
    if (tag.version < 3 || (tag.version == 4 && unsynchronised))
        return std::nullopt;
    LargeFrames large;
    for (const auto &[offset, length] : tag.leftOutFrames) {
        Frame frame;
        char header[10] = {};
        // Here the header itself may hold inserted zeros and take more than ten stored bytes, so
        // the body's place comes from the reader and not from offset + 10.
        if (unsynchronised) {
            Unsynchronised bytes(fd, offset);
            if (bytes.read(header, 10) != 10)
                return std::nullopt;
            frame.bodyOffset = bytes.position();
            frame.unsynchronised = true;
        } else if (::pread(fd, header, 10, off_t(offset)) == 10) {
            frame.bodyOffset = offset + 10;
        } else {
            return std::nullopt;
        }
        const auto *bytes = reinterpret_cast<const unsigned char *>(header);
        if (tag.version == 4) {
            // The header already has the 2.4 form and is kept as it is; `length` covers header and
            // body.
            frame.header = QByteArray(header, 10);
            frame.bodyLength = length - 10;
        } else {
            // Compression, encryption and grouping change the body: such a
            // frame cannot go into version 2.4 as it is.
            if (bytes[9] & 0xE0)
                return std::nullopt;
            // Version 2.3 stores a plain 32-bit size, rewritten below with seven bits per byte:
            // 300 goes from 00 00 01 2C to 00 00 02 2C. The last header byte can be zero because
            // frames with those flags were refused above.
            frame.bodyLength = (qint64(bytes[4]) << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7];
            // The status flags move one bit down.
            frame.header
                = QByteArray(header, 4) + syncsafeBytes(frame.bodyLength) + char((bytes[8] & 0xE0) >> 1) + '\0';
        }
        // A longer body does not fit the size field. One such frame refuses the whole set, since
        // leaving it out would lose it.
        if (frame.bodyLength > kMaxTagBytes)
            return std::nullopt;
        large.m_frames.push_back(frame);
    }
    return large;
}

bool LargeFrames::writeView(const PictureSkippingFile &view, int to)
{
    std::vector<char> buffer(static_cast<size_t>(kChunkBytes));
    for (qint64 at = 0; at < view.size();) {
        const qint64 got = view.read(at, buffer.data(), std::min<qint64>(kChunkBytes, view.size() - at));
        if (got <= 0) {
            // A view that ends early sets no errno of its own.
            errno = got == 0 ? EIO : errno;
            return false;
        }
        if (!writeAll(to, buffer.data(), got))
            return false;
        at += got;
    }
    return true;
}

qint64 LargeFrames::bytes() const
{
    qint64 total = 0;
    for (const Frame &frame : m_frames)
        total += frame.header.size() + frame.bodyLength;
    return total;
}

bool LargeFrames::writeInto(int original, int changed, int to) const
{
    // Set beforehand so that a refusal below, where no system call fails, still leaves a reason.
    errno = EINVAL;
    unsigned char head[10] = {};
    struct stat status { };
    // The walk below starts at byte 10 and expects frames there, so a tag with any header flag
    // set, such as an extended header, is refused, as is a size byte with its top bit set.
    if (::fstat(changed, &status) != 0 || ::pread(changed, head, 10, 0) != 10 || std::memcmp(head, "ID3\x04", 4) != 0
        || head[5] != 0 || (head[6] | head[7] | head[8] | head[9]) >= 0x80)
        return false;
    const qint64 tagSize = syncsafe(head + 6);
    // The size field leaves out the tag's own ten-byte header: a size of 1,000 ends at 1,010.
    const qint64 framesEnd = 10 + tagSize;
    // The frames TagLib wrote end where its padding starts.
    qint64 at = 10;
    while (at + 10 <= framesEnd) {
        unsigned char frame[10] = {};
        if (::pread(changed, frame, 10, off_t(at)) != 10)
            return false;
        if (frame[0] == 0)
            break;
        // Even an empty frame moves `at` by ten, so the walk ends.
        const qint64 next = at + 10 + syncsafe(frame + 4);
        if (next > framesEnd)
            return false;
        at = next;
    }
    // The padding stays and is counted: a tag of 2,000 bytes with 5,000,010 bytes of frames
    // becomes 5,002,010.
    const qint64 newSize = tagSize + bytes();
    if (newSize > kMaxTagBytes || framesEnd > status.st_size)
        return false;
    const QByteArray header = QByteArray("ID3\x04\0\0", 6) + syncsafeBytes(newSize);
    if (!writeAll(to, header.constData(), header.size()) || !copyRange(changed, 10, at - 10, to))
        return false;
    for (const Frame &frame : m_frames) {
        if (!writeAll(to, frame.header.constData(), frame.header.size()))
            return false;
        if (!frame.unsynchronised) {
            if (!copyRange(original, frame.bodyOffset, frame.bodyLength, to))
                return false;
            continue;
        }
        Unsynchronised body(original, frame.bodyOffset);
        std::vector<char> buffer(size_t(std::min(frame.bodyLength, kChunkBytes)));
        // `left` counts decoded bytes, as the frame's header does; the stored body may be longer.
        for (qint64 left = frame.bodyLength; left > 0;) {
            const qint64 got = body.read(buffer.data(), std::min<qint64>(left, qint64(buffer.size())));
            if (got <= 0) {
                errno = EIO;
                return false;
            }
            if (!writeAll(to, buffer.data(), got))
                return false;
            left -= got;
        }
    }
    // Starts at `at`, not at `framesEnd`: the padding counted in the new size must follow the
    // added frames, and then comes the audio.
    return copyRange(changed, at, status.st_size - at, to);
}

} // namespace velmo
