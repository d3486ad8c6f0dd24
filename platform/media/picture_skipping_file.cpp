#include "platform/media/picture_skipping_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

bool readAt(int fd, qint64 offset, unsigned char *into, qint64 length)
{
    return offset >= 0 && ::pread(fd, into, size_t(length), off_t(offset)) == ssize_t(length);
}

qint64 bigEndian(const unsigned char *bytes, int count)
{
    qint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

qint64 littleEndian(const unsigned char *bytes, int count)
{
    qint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

QByteArray bigEndianBytes(qint64 value, int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[count - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray littleEndianBytes(qint64 value, int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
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
    Keeper(qint64 maxBytes, bool keepsPictures) : m_max(maxBytes), m_keepsPictures(keepsPictures) { }
    // `length` counts the picture's own header (its type and description)
    // too, which the limit leaves room for.
    bool keep(bool isPicture, qint64 length)
    {
        if (isPicture && !m_keepsPictures) {
            ++m_dropped;
            return false;
        }
        length = std::max<qint64>(0, length - kHeaderRoom);
        if (length > m_max || (isPicture && m_pictureBytes + length > m_max)) {
            ++m_dropped;
            return false;
        }
        if (isPicture)
            m_pictureBytes += length;
        return true;
    }
    qint64 pictureBytes() const { return m_pictureBytes; }
    // How many it left out so far.
    int dropped() const { return m_dropped; }

private:
    static constexpr qint64 kHeaderRoom = 64 * 1024;
    qint64 m_max;
    bool m_keepsPictures;
    qint64 m_pictureBytes = 0;
    int m_dropped = 0;
};

struct Range {
    qint64 offset = 0;
    qint64 length = 0;
};

// A stretch of what the view shows: bytes of its own, zeros, or a range of
// the file.
struct Part {
    enum class Kind { bytes, zeros, file };
    Kind kind = Kind::bytes;
    qint64 fileOffset = 0;
    qint64 length = 0;
    QByteArray bytes;

    static Part of(const QByteArray &bytes) { return {Kind::bytes, 0, bytes.size(), bytes}; }
    static Part zeros(qint64 length) { return {Kind::zeros, 0, length, {}}; }
    static Part file(qint64 offset, qint64 length) { return {Kind::file, offset, length, {}}; }
};

// What the view shows in place of `length` bytes of the file at `offset`.
struct Edit {
    qint64 offset = 0;
    qint64 length = 0;
    std::vector<Part> with;

    qint64 newLength() const
    {
        qint64 total = 0;
        for (const Part &part : with)
            total += part.length;
        return total;
    }
};

// The bytes of an ID3v2 tag's frames as a reader of the tag sees them. Before
// version 4, a tag marked unsynchronised has a zero byte after every 0xFF
// that could be mistaken for a sync; the reader drops it, so the frames'
// sizes count the bytes without those zeros.
class TagBytes {
public:
    TagBytes(int fd, qint64 start, qint64 end, bool unsynchronised)
        : m_fd(fd), m_position(start), m_end(end), m_unsynchronised(unsynchronised)
    { }

    qint64 position() const { return m_position; }

    // Reads `count` bytes of the tag; false past its end.
    bool read(unsigned char *into, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int byte = next();
            if (byte < 0)
                return false;
            into[i] = static_cast<unsigned char>(byte);
        }
        return true;
    }

    // Goes past `count` bytes of the tag; false past its end. Unsynchronised
    // bytes are looked at in pieces, never held whole.
    bool skip(qint64 count)
    {
        if (!m_unsynchronised) {
            if (count > m_end - m_position)
                return false;
            m_position += count;
            return true;
        }
        while (count > 0) {
            if (storedByte(m_position) < 0)
                return false;
            // Up to the next 0xFF the bytes are as stored.
            const char *from = m_buffer.constData() + (m_position - m_bufferStart);
            const qint64 available = std::min(count, m_bufferStart + m_bufferLength - m_position);
            const auto *sync = static_cast<const char *>(std::memchr(from, 0xFF, size_t(available)));
            const qint64 plain = sync ? sync - from : available;
            m_position += plain;
            count -= plain;
            if (sync) {
                next();
                --count;
            }
        }
        return true;
    }

private:
    static constexpr qint64 kBufferBytes = 64 * 1024;

    int storedByte(qint64 at)
    {
        if (at >= m_end)
            return -1;
        if (at < m_bufferStart || at >= m_bufferStart + m_bufferLength) {
            m_buffer.resize(kBufferBytes);
            const ssize_t got = ::pread(m_fd, m_buffer.data(), size_t(std::min(kBufferBytes, m_end - at)), off_t(at));
            if (got <= 0)
                return -1;
            m_bufferStart = at;
            m_bufferLength = got;
        }
        return static_cast<unsigned char>(m_buffer[at - m_bufferStart]);
    }

    // The next byte as the reader sees it; -1 at the end. A zero after 0xFF
    // goes with the 0xFF, so that a frame's bytes end after it.
    int next()
    {
        const int byte = storedByte(m_position);
        if (byte < 0)
            return -1;
        ++m_position;
        if (m_unsynchronised && byte == 0xFF && storedByte(m_position) == 0)
            ++m_position;
        return byte;
    }

    int m_fd;
    qint64 m_position;
    qint64 m_end;
    bool m_unsynchronised;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_bufferLength = 0;
};

// An ID3v2 tag at `offset` without the frames the keeper leaves out; nothing
// when it keeps them all. `tagEnd` is where the tag ends (`offset` when there
// is none); `leading`, when given, learns the tag's version and what is left
// out.
std::optional<Edit> id3Edit(
    int fd, qint64 offset, Keeper &keeper, qint64 &tagEnd, PictureSkippingFile::LeadingTag *leading = nullptr)
{
    tagEnd = offset;
    unsigned char head[10] = {};
    if (!readAt(fd, offset, head, 10) || std::memcmp(head, "ID3", 3) != 0 || head[3] < 2 || head[3] > 4
        || (head[6] | head[7] | head[8] | head[9]) >= 0x80)
        return std::nullopt;
    const int version = head[3];
    const int flags = head[5];
    const bool hasFooter = version == 4 && (flags & 0x10);
    tagEnd = offset + 10 + syncsafe(head + 6) + (hasFooter ? 10 : 0);
    const qint64 framesEnd = tagEnd - (hasFooter ? 10 : 0);
    // Version 2 had no extended header: that bit meant compression, which no
    // reader undoes.
    if (version == 2 && (flags & 0x40))
        return std::nullopt;
    // Version 4 unsynchronises frame by frame, keeping their sizes as
    // written; before it, the flag covers the whole tag.
    TagBytes bytes(fd, offset + 10, framesEnd, version < 4 && (flags & 0x80));
    std::vector<Range> kept;
    if (version > 2 && (flags & 0x40)) {
        unsigned char extended[4] = {};
        if (!bytes.read(extended, 4))
            return std::nullopt;
        const qint64 length = version == 3 ? 4 + bigEndian(extended, 4) : syncsafe(extended);
        if (length < 6 || !bytes.skip(length - 4))
            return std::nullopt;
        kept.push_back({offset + 10, bytes.position() - offset - 10});
    }
    const int droppedBefore = keeper.dropped();
    std::vector<std::pair<qint64, qint64>> leftOut;
    const int frameHeader = version == 2 ? 6 : 10;
    bool padding = false;
    qint64 at = bytes.position();
    while (at + frameHeader <= framesEnd) {
        unsigned char frame[10] = {};
        if (!bytes.read(frame, frameHeader))
            break;
        if (frame[0] == 0) {
            padding = true;
            break;
        }
        const qint64 length = version == 2 ? bigEndian(frame + 3, 3)
            : version == 3                 ? bigEndian(frame + 4, 4)
                                           : syncsafe(frame + 4);
        if (!bytes.skip(length))
            break;
        const bool picture = version == 2 ? std::memcmp(frame, "PIC", 3) == 0 : std::memcmp(frame, "APIC", 4) == 0;
        if (keeper.keep(picture, length))
            kept.push_back({at, bytes.position() - at});
        else
            leftOut.emplace_back(at, bytes.position() - at);
        at = bytes.position();
    }
    if (keeper.dropped() == droppedBefore)
        return std::nullopt;
    if (leading)
        *leading = {version, flags, std::move(leftOut)};
    // What could not be walked stays; padding goes.
    if (!padding && at < framesEnd)
        kept.push_back({at, framesEnd - at});
    qint64 tagSize = 0;
    for (const Range &range : kept)
        tagSize += range.length;
    Edit edit {offset, tagEnd - offset, {}};
    // A tag left with nothing is left out whole.
    if (tagSize > 0) {
        QByteArray header(reinterpret_cast<const char *>(head), 10);
        for (int i = 0; i < 4; ++i)
            header[9 - i] = char((tagSize >> (7 * i)) & 0x7F);
        edit.with.push_back(Part::of(header));
        for (const Range &range : kept)
            edit.with.push_back(Part::file(range.offset, range.length));
        // The footer repeats the header, "3DI" in place of "ID3".
        if (hasFooter)
            edit.with.push_back(Part::of(QByteArray("3DI") + header.mid(3)));
    }
    return edit;
}

// FLAC's metadata blocks after "fLaC" at `offset` without those the keeper
// leaves out.
std::optional<Edit> flacEdit(int fd, qint64 offset, qint64 fileSize, Keeper &keeper)
{
    unsigned char magic[4] = {};
    if (!readAt(fd, offset, magic, 4) || std::memcmp(magic, "fLaC", 4) != 0)
        return std::nullopt;
    struct Block {
        qint64 offset; // of its data
        qint64 length;
        unsigned char type;
    };
    std::vector<Block> kept;
    const int droppedBefore = keeper.dropped();
    qint64 block = offset + 4;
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
    if (!last || keeper.dropped() == droppedBefore)
        return std::nullopt;
    Edit edit {offset + 4, block - offset - 4, {}};
    for (size_t i = 0; i < kept.size(); ++i) {
        const Block &b = kept[i];
        const char header[4] = {char(b.type | (i + 1 == kept.size() ? 0x80 : 0)), char(b.length >> 16),
            char(b.length >> 8), char(b.length)};
        edit.with.push_back(Part::of(QByteArray(header, 4)));
        edit.with.push_back(Part::file(b.offset, b.length));
    }
    return edit;
}

// An MP4 atom: where it starts, where its children or data start, where it
// ends.
struct Atom {
    qint64 offset = 0;
    qint64 content = 0;
    qint64 end = 0;
    char type[4] = {};
    bool wide = false; // its size takes 64 bits

    bool is(const char *name) const { return std::memcmp(type, name, 4) == 0; }
};

std::optional<Atom> atomAt(int fd, qint64 offset, qint64 limit)
{
    unsigned char header[16] = {};
    if (offset + 8 > limit || !readAt(fd, offset, header, 8))
        return std::nullopt;
    Atom atom;
    atom.offset = offset;
    atom.content = offset + 8;
    std::memcpy(atom.type, header + 4, 4);
    qint64 size = bigEndian(header, 4);
    if (size == 1) {
        if (offset + 16 > limit || !readAt(fd, offset + 8, header + 8, 8))
            return std::nullopt;
        size = bigEndian(header + 8, 8);
        atom.content = offset + 16;
        atom.wide = true;
    } else if (size == 0) {
        size = limit - offset; // to the end
    }
    if (size < atom.content - offset || size > limit - offset)
        return std::nullopt;
    atom.end = offset + size;
    return atom;
}

std::optional<Atom> childAtom(int fd, qint64 from, qint64 end, const char *type)
{
    for (qint64 at = from; at < end;) {
        const auto atom = atomAt(fd, at, end);
        if (!atom)
            return std::nullopt;
        if (atom->is(type))
            return atom;
        at = atom->end;
    }
    return std::nullopt;
}

// `atom`'s size field once `removed` bytes within it are gone.
Edit atomSizeEdit(const Atom &atom, qint64 removed)
{
    const qint64 size = atom.end - atom.offset - removed;
    if (atom.wide)
        return {atom.offset + 8, 8, {Part::of(bigEndianBytes(size, 8))}};
    return {atom.offset, 4, {Part::of(bigEndianBytes(size, 4))}};
}

// MP4's iTunes items (moov.udta.meta.ilst) without those the keeper leaves
// out: each `data` atom of `covr` holds one picture.
std::vector<Edit> mp4Edits(int fd, qint64 fileSize, Keeper &keeper)
{
    const auto ftyp = atomAt(fd, 0, fileSize);
    if (!ftyp || !ftyp->is("ftyp"))
        return {};
    const auto moov = childAtom(fd, ftyp->end, fileSize, "moov");
    const auto udta = moov ? childAtom(fd, moov->content, moov->end, "udta") : std::nullopt;
    const auto meta = udta ? childAtom(fd, udta->content, udta->end, "meta") : std::nullopt;
    // meta's children follow its version and flags.
    const auto ilst = meta ? childAtom(fd, meta->content + 4, meta->end, "ilst") : std::nullopt;
    if (!ilst)
        return {};
    std::vector<Edit> edits {{}, {}, {}}; // the containers' sizes, below
    qint64 removed = 0;
    for (qint64 at = ilst->content; at < ilst->end;) {
        const auto item = atomAt(fd, at, ilst->end);
        if (!item)
            break;
        at = item->end;
        if (!item->is("covr")) {
            if (!keeper.keep(false, item->end - item->content)) {
                edits.push_back({item->offset, item->end - item->offset, {}});
                removed += item->end - item->offset;
            }
            continue;
        }
        std::vector<Edit> drops;
        qint64 dropped = 0;
        bool keptAny = false;
        qint64 data = item->content;
        while (data < item->end) {
            const auto picture = atomAt(fd, data, item->end);
            if (!picture)
                break;
            data = picture->end;
            // The picture follows the data's type and locale.
            if (keeper.keep(true, picture->end - picture->content - 8)) {
                keptAny = true;
            } else {
                drops.push_back({picture->offset, picture->end - picture->offset, {}});
                dropped += picture->end - picture->offset;
            }
        }
        if (drops.empty())
            continue;
        if (!keptAny && data == item->end) {
            edits.push_back({item->offset, item->end - item->offset, {}});
            removed += item->end - item->offset;
        } else {
            edits.push_back(atomSizeEdit(*item, dropped));
            edits.insert(edits.end(), drops.begin(), drops.end());
            removed += dropped;
        }
    }
    if (removed < 16)
        return {};
    edits[0] = atomSizeEdit(*udta, removed);
    edits[1] = atomSizeEdit(*meta, removed);
    edits[2] = atomSizeEdit(*ilst, removed);
    // A free atom as large as what went follows udta, so that nothing after
    // it moves: the chunk offsets of an MP4 whose moov comes first stay true.
    const QByteArray freeHeader = removed > 0xFFFFFFFFll
        ? bigEndianBytes(1, 4) + QByteArray("free") + bigEndianBytes(removed, 8)
        : bigEndianBytes(removed, 4) + QByteArray("free");
    edits.push_back({udta->end, 0, {Part::of(freeHeader), Part::zeros(removed - freeHeader.size())}});
    return edits;
}

// An APEv2 tag at the end of the file (before an ID3v1 tag, if any) and
// after `from`, without the items the keeper leaves out; its covers are
// binary items named "Cover Art (…)".
std::vector<Edit> apeEdits(int fd, qint64 from, qint64 fileSize, Keeper &keeper)
{
    unsigned char footer[32] = {};
    qint64 footerOffset = fileSize - 32;
    unsigned char id3v1[3] = {};
    if (readAt(fd, fileSize - 128, id3v1, 3) && std::memcmp(id3v1, "TAG", 3) == 0)
        footerOffset -= 128;
    if (footerOffset < from || !readAt(fd, footerOffset, footer, 32) || std::memcmp(footer, "APETAGEX", 8) != 0)
        return {};
    const qint64 tagSize = littleEndian(footer + 12, 4); // its items and footer
    const qint64 count = littleEndian(footer + 16, 4);
    const bool hasHeader = (footer[23] & 0x80) != 0;
    const qint64 itemsStart = footerOffset + 32 - tagSize;
    if (tagSize < 32 || itemsStart - (hasHeader ? 32 : 0) < from)
        return {};
    const int droppedBefore = keeper.dropped();
    std::vector<Edit> drops;
    qint64 dropped = 0;
    qint64 at = itemsStart;
    for (qint64 i = 0; i < count && at + 9 <= footerOffset; ++i) {
        unsigned char head[8 + 256] = {};
        const qint64 readable = std::min<qint64>(sizeof head, footerOffset - at);
        if (!readAt(fd, at, head, readable))
            break;
        const auto *keyEnd = static_cast<const unsigned char *>(std::memchr(head + 8, 0, size_t(readable - 8)));
        if (!keyEnd)
            break;
        const QByteArray key = QByteArray(reinterpret_cast<const char *>(head + 8), int(keyEnd - head - 8)).toUpper();
        const qint64 valueSize = littleEndian(head, 4);
        const qint64 end = (keyEnd - head) + 1 + at + valueSize;
        if (end > footerOffset)
            break;
        if (!keeper.keep(key.startsWith("COVER ART"), valueSize)) {
            drops.push_back({at, end - at, {}});
            dropped += end - at;
        }
        at = end;
    }
    if (keeper.dropped() == droppedBefore)
        return {};
    // The header and the footer both give the size and the item count.
    const QByteArray counts
        = littleEndianBytes(tagSize - dropped, 4) + littleEndianBytes(count - qint64(drops.size()), 4);
    std::vector<Edit> edits;
    unsigned char header[8] = {};
    if (hasHeader && readAt(fd, itemsStart - 32, header, 8) && std::memcmp(header, "APETAGEX", 8) == 0)
        edits.push_back({itemsStart - 32 + 12, 8, {Part::of(counts)}});
    edits.insert(edits.end(), drops.begin(), drops.end());
    edits.push_back({footerOffset + 12, 8, {Part::of(counts)}});
    return edits;
}

// The ID3v2 tags in a WAV's "id3 " chunks or an AIFF's "ID3 " chunks without
// the frames the keeper leaves out; the chunks' and the file's sizes follow.
std::vector<Edit> chunkedId3Edits(int fd, qint64 fileSize, Keeper &keeper)
{
    unsigned char head[12] = {};
    if (!readAt(fd, 0, head, 12))
        return {};
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0
        && (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!riff && !aiff)
        return {};
    const auto number = [&](const unsigned char *bytes) { return riff ? littleEndian(bytes, 4) : bigEndian(bytes, 4); };
    const auto bytesOf = [&](qint64 value) { return riff ? littleEndianBytes(value, 4) : bigEndianBytes(value, 4); };
    std::vector<Edit> edits;
    qint64 shrink = 0;
    for (qint64 at = 12; at + 8 <= fileSize;) {
        unsigned char chunk[8] = {};
        if (!readAt(fd, at, chunk, 8))
            break;
        const qint64 size = number(chunk + 4);
        const qint64 end = at + 8 + size;
        if (end > fileSize)
            break;
        if (std::memcmp(chunk, "id3 ", 4) == 0 || std::memcmp(chunk, "ID3 ", 4) == 0) {
            qint64 tagEnd = 0;
            const auto tag = id3Edit(fd, at + 8, keeper, tagEnd);
            if (tag && tagEnd <= end) {
                const qint64 newSize = size - (tag->length - tag->newLength());
                // Chunks start on even offsets: an odd one has a padding byte.
                shrink += (size + (size & 1)) - (newSize + (newSize & 1));
                edits.push_back({at + 4, 4, {Part::of(bytesOf(newSize))}});
                edits.push_back(*tag);
                if ((size & 1) && !(newSize & 1))
                    edits.push_back({end, 1, {}});
                else if (!(size & 1) && (newSize & 1))
                    edits.push_back({end, 0, {Part::zeros(1)}});
            }
        }
        at = end + (size & 1);
    }
    const qint64 fileBytes = number(head + 4);
    if (!edits.empty() && fileBytes >= shrink)
        edits.insert(edits.begin(), {4, 4, {Part::of(bytesOf(fileBytes - shrink))}});
    return edits;
}

// ASF's metadata objects in its header extension without the records the
// keeper leaves out: large values, "WM/Picture" among them, live there.
std::vector<Edit> asfEdits(int fd, qint64 fileSize, Keeper &keeper)
{
    static const unsigned char headerId[16]
        = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static const unsigned char extensionId[16]
        = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    static const unsigned char libraryId[16]
        = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49, 0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
    static const unsigned char metadataId[16]
        = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48, 0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
    static const char pictureName[] = "W\0M\0/\0P\0i\0c\0t\0u\0r\0e\0\0"; // and the last NUL

    unsigned char head[30] = {};
    if (!readAt(fd, 0, head, 30) || std::memcmp(head, headerId, 16) != 0)
        return {};
    const qint64 headerEnd = littleEndian(head + 16, 8);
    if (headerEnd < 30 || headerEnd > fileSize)
        return {};
    for (qint64 at = 30; at + 24 <= headerEnd;) {
        unsigned char object[46] = {};
        if (!readAt(fd, at, object, 24))
            return {};
        const qint64 end = at + littleEndian(object + 16, 8);
        if (end <= at + 24 || end > headerEnd)
            return {};
        if (std::memcmp(object, extensionId, 16) != 0 || !readAt(fd, at, object, 46)) {
            at = end;
            continue;
        }
        const qint64 dataEnd = at + 46 + littleEndian(object + 42, 4);
        if (dataEnd > end)
            return {};
        const int droppedBefore = keeper.dropped();
        std::vector<Edit> inner;
        qint64 removed = 0;
        for (qint64 child = at + 46; child + 26 <= dataEnd;) {
            unsigned char childHead[26] = {};
            if (!readAt(fd, child, childHead, 26))
                return {};
            const qint64 childEnd = child + littleEndian(childHead + 16, 8);
            if (childEnd <= child + 24 || childEnd > dataEnd)
                return {};
            if (std::memcmp(childHead, libraryId, 16) == 0 || std::memcmp(childHead, metadataId, 16) == 0) {
                const qint64 count = littleEndian(childHead + 24, 2);
                qint64 dropped = 0;
                qint64 droppedCount = 0;
                std::vector<Edit> drops;
                qint64 record = child + 26;
                for (qint64 i = 0; i < count && record + 12 <= childEnd; ++i) {
                    unsigned char recordHead[12 + sizeof pictureName] = {};
                    if (!readAt(fd, record, recordHead, 12))
                        return {};
                    const qint64 nameLength = littleEndian(recordHead + 4, 2);
                    const qint64 dataLength = littleEndian(recordHead + 8, 4);
                    const qint64 recordEnd = record + 12 + nameLength + dataLength;
                    if (recordEnd > childEnd)
                        return {};
                    const bool picture = nameLength == qint64(sizeof pictureName)
                        && readAt(fd, record + 12, recordHead + 12, nameLength)
                        && std::memcmp(recordHead + 12, pictureName, size_t(nameLength)) == 0;
                    if (!keeper.keep(picture, dataLength)) {
                        drops.push_back({record, recordEnd - record, {}});
                        dropped += recordEnd - record;
                        ++droppedCount;
                    }
                    record = recordEnd;
                }
                if (!drops.empty()) {
                    inner.push_back({child + 16, 10,
                        {Part::of(littleEndianBytes(childEnd - child - dropped, 8)
                            + littleEndianBytes(count - droppedCount, 2))}});
                    inner.insert(inner.end(), drops.begin(), drops.end());
                    removed += dropped;
                }
            }
            child = childEnd;
        }
        if (keeper.dropped() == droppedBefore || removed == 0)
            return {};
        // The header, its extension and the extension's data all shrink.
        std::vector<Edit> edits {{16, 8, {Part::of(littleEndianBytes(headerEnd - removed, 8))}},
            {at + 16, 8, {Part::of(littleEndianBytes(end - at - removed, 8))}},
            {at + 42, 4, {Part::of(littleEndianBytes(dataEnd - at - 46 - removed, 4))}}};
        edits.insert(edits.end(), inner.begin(), inner.end());
        return edits;
    }
    return {};
}

// Ogg's page checksum: CRC-32 of polynomial 0x04C11DB7, unreflected, from 0.
struct OggCrcTable {
    quint32 values[256] = {};
    constexpr OggCrcTable()
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 remainder = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                remainder = (remainder & 0x80000000u) ? (remainder << 1) ^ 0x04C11DB7u : remainder << 1;
            values[i] = remainder;
        }
    }
};
constexpr OggCrcTable kOggCrc;

quint32 oggCrc(quint32 crc, const unsigned char *bytes, qint64 count)
{
    for (qint64 i = 0; i < count; ++i)
        crc = (crc << 8) ^ kOggCrc.values[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

quint32 oggCrcOfZeros(quint32 crc, qint64 count)
{
    for (qint64 i = 0; i < count; ++i)
        crc = (crc << 8) ^ kOggCrc.values[(crc >> 24) & 0xFF];
    return crc;
}

struct OggPage {
    qint64 offset = 0;
    unsigned char bytes[27 + 255] = {}; // its header and lacing values
    qint64 dataLength = 0;

    int type() const { return bytes[5]; }
    qint64 serial() const { return littleEndian(bytes + 14, 4); }
    int segments() const { return bytes[26]; }
    int lacing(int segment) const { return bytes[27 + segment]; }
    qint64 dataOffset() const { return offset + 27 + segments(); }
    qint64 end() const { return dataOffset() + dataLength; }
};

std::optional<OggPage> oggPageAt(int fd, qint64 offset, qint64 fileSize)
{
    OggPage page;
    page.offset = offset;
    const ssize_t got = offset >= 0 ? ::pread(fd, page.bytes, sizeof page.bytes, off_t(offset)) : -1;
    if (got < 27 || std::memcmp(page.bytes, "OggS", 4) != 0 || page.bytes[4] != 0 || got < 27 + page.segments())
        return std::nullopt;
    for (int i = 0; i < page.segments(); ++i)
        page.dataLength += page.lacing(i);
    if (page.end() > fileSize)
        return std::nullopt;
    return page;
}

// A packet's bytes laid over the data of one or more pages.
class OggPacket {
public:
    qint64 length() const { return m_length; }

    void add(qint64 fileOffset, qint64 length)
    {
        if (length <= 0)
            return;
        if (!m_ranges.empty() && m_ranges.back().offset + m_ranges.back().length == fileOffset)
            m_ranges.back().length += length;
        else {
            m_ranges.push_back({fileOffset, length});
            m_starts.push_back(m_length);
        }
        m_length += length;
    }

    // Reads of a few bytes go through a window of the packet, so that
    // thousands of small comments cost no more than their bytes.
    bool read(int fd, qint64 at, unsigned char *into, qint64 count) const
    {
        if (at < 0 || count < 0 || count > m_length - at)
            return false;
        if (count > kWindowBytes)
            return readDirect(fd, at, into, count);
        if (at < m_windowStart || at + count > m_windowStart + m_window.size()) {
            m_window.resize(int(std::min(kWindowBytes, m_length - at)));
            if (!readDirect(fd, at, reinterpret_cast<unsigned char *>(m_window.data()), m_window.size())) {
                m_window.clear();
                return false;
            }
            m_windowStart = at;
        }
        std::memcpy(into, m_window.constData() + (at - m_windowStart), size_t(count));
        return true;
    }

    // The file's ranges that hold bytes `from` to `to` of the packet.
    std::vector<Part> parts(qint64 from, qint64 to) const
    {
        std::vector<Part> parts;
        size_t i = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), from) - m_starts.begin());
        for (i = i > 0 ? i - 1 : 0; i < m_ranges.size() && from < to; ++i) {
            const qint64 within = from - m_starts[i];
            const qint64 count = std::min(to - from, m_ranges[i].length - within);
            if (count <= 0)
                continue;
            parts.push_back(Part::file(m_ranges[i].offset + within, count));
            from += count;
        }
        return parts;
    }

private:
    static constexpr qint64 kWindowBytes = 64 * 1024;

    bool readDirect(int fd, qint64 at, unsigned char *into, qint64 count) const
    {
        for (const Part &part : parts(at, at + count)) {
            if (!readAt(fd, part.fileOffset, into, part.length))
                return false;
            into += part.length;
        }
        return true;
    }

    std::vector<Range> m_ranges;
    std::vector<qint64> m_starts; // of each range in the packet
    qint64 m_length = 0;
    mutable QByteArray m_window;
    mutable qint64 m_windowStart = 0;
};

// A Vorbis comment packet (Vorbis's and Opus's comment header) without the
// comments the keeper leaves out; `prefix` is the packet's signature. Its
// pictures are "METADATA_BLOCK_PICTURE" (or old "COVERART") values in
// base64, judged by their decoded size.
std::optional<std::vector<Part>> commentPacketParts(int fd, const OggPacket &packet, qint64 prefix, Keeper &keeper)
{
    unsigned char number[4] = {};
    if (!packet.read(fd, prefix, number, 4))
        return std::nullopt;
    const qint64 countAt = prefix + 4 + littleEndian(number, 4);
    if (!packet.read(fd, countAt, number, 4))
        return std::nullopt;
    const qint64 count = littleEndian(number, 4);
    qint64 at = countAt + 4;
    if (count > (packet.length() - at) / 4)
        return std::nullopt;
    std::vector<Part> parts = packet.parts(0, countAt);
    std::vector<Range> kept;
    qint64 keptCount = 0;
    for (qint64 i = 0; i < count; ++i) {
        if (!packet.read(fd, at, number, 4))
            return std::nullopt;
        const qint64 length = littleEndian(number, 4);
        const qint64 end = at + 4 + length;
        if (end > packet.length())
            return std::nullopt;
        unsigned char key[32] = {};
        const qint64 keyBytes = std::min<qint64>(sizeof key, length);
        if (!packet.read(fd, at + 4, key, keyBytes))
            return std::nullopt;
        const auto *equals = static_cast<const unsigned char *>(std::memchr(key, '=', size_t(keyBytes)));
        const QByteArray name
            = equals ? QByteArray(reinterpret_cast<const char *>(key), int(equals - key)).toUpper() : QByteArray();
        const bool picture = name == "METADATA_BLOCK_PICTURE" || name == "COVERART";
        const qint64 value = length - (equals ? (equals - key) + 1 : 0);
        if (keeper.keep(picture, picture ? value / 4 * 3 : length)) {
            kept.push_back({at, end - at});
            ++keptCount;
        }
        at = end;
    }
    if (keptCount == count)
        return std::nullopt;
    parts.push_back(Part::of(littleEndianBytes(keptCount, 4)));
    for (const Range &range : kept) {
        const auto more = packet.parts(range.offset, range.offset + range.length);
        parts.insert(parts.end(), more.begin(), more.end());
    }
    // Vorbis's framing bit, or Opus's data after the comments.
    const auto tail = packet.parts(at, packet.length());
    parts.insert(parts.end(), tail.begin(), tail.end());
    return parts;
}

// The header pages of an Ogg Vorbis, Opus or FLAC stream after its first
// page, without the comments (Vorbis, Opus) or metadata blocks (FLAC) the
// keeper leaves out. The view keeps as many pages as the file has, so that
// the audio pages after them keep their sequence numbers and checksums:
// packets shrunk that much are padded with zeros where their readers ignore
// them (after Vorbis's framing bit, after Opus's comments, in a FLAC padding
// block in place of a picture's).
std::optional<Edit> oggEdit(int fd, qint64 fileSize, Keeper &keeper)
{
    const auto first = oggPageAt(fd, 0, fileSize);
    if (!first || !(first->type() & 0x02) || first->segments() == 0)
        return std::nullopt;
    // The identification header is alone on the first page.
    for (int i = 0; i < first->segments(); ++i) {
        if ((first->lacing(i) == 255) != (i + 1 < first->segments()))
            return std::nullopt;
    }
    unsigned char id[9] = {};
    if (!readAt(fd, first->dataOffset(), id, std::min<qint64>(sizeof id, first->dataLength)))
        return std::nullopt;
    enum class Kind { vorbis, opus, flac } kind;
    qint64 headers = 0; // after the first; 0: up to FLAC's last block
    if (std::memcmp(id, "\x01vorbis", 7) == 0) {
        kind = Kind::vorbis;
        headers = 2; // comments, set-up
    } else if (std::memcmp(id, "OpusHead", 8) == 0) {
        kind = Kind::opus;
        headers = 1;
    } else if (std::memcmp(id,
                   "\x7F"
                   "FLAC",
                   5)
        == 0) {
        kind = Kind::flac;
        headers = bigEndian(id + 7, 2);
    } else {
        return std::nullopt;
    }

    std::vector<OggPacket> packets(1);
    std::vector<OggPage> pages;
    bool open = false; // a packet goes on past the last page
    bool done = false;
    for (qint64 at = first->end(); !done; at = pages.back().end()) {
        auto page = oggPageAt(fd, at, fileSize);
        if (!page || page->serial() != first->serial() || (page->type() & 0x02) || bool(page->type() & 0x01) != open)
            return std::nullopt;
        qint64 data = page->dataOffset();
        for (int i = 0; i < page->segments(); ++i) {
            // Audio shares no page with the headers.
            if (done)
                return std::nullopt;
            const int length = page->lacing(i);
            packets.back().add(data, length);
            data += length;
            open = length == 255;
            if (open)
                continue;
            unsigned char blockHead = 0;
            if (headers == 0 && !packets.back().read(fd, 0, &blockHead, 1))
                return std::nullopt;
            if (qint64(packets.size()) == headers || (headers == 0 && (blockHead & 0x80)))
                done = true;
            else
                packets.emplace_back();
        }
        pages.push_back(*page);
    }

    std::vector<std::vector<Part>> shown;
    qsizetype padded = -1; // the packet that takes the padding
    const int droppedBefore = keeper.dropped();
    for (const OggPacket &packet : packets) {
        std::optional<std::vector<Part>> changed;
        if (kind != Kind::flac && shown.empty()) {
            changed = commentPacketParts(fd, packet, kind == Kind::vorbis ? 7 : 8, keeper);
        } else if (kind == Kind::flac) {
            unsigned char head[4] = {};
            if (packet.read(fd, 0, head, 4) && bigEndian(head + 1, 3) + 4 == packet.length() && (head[0] & 0x7F) != 0
                && !keeper.keep((head[0] & 0x7F) == 6, packet.length() - 4))
                changed = std::vector<Part> {Part::of(char(0x01 | (head[0] & 0x80)) + QByteArray(3, '\0'))};
        }
        if (changed && padded < 0)
            padded = qsizetype(shown.size());
        shown.push_back(changed ? *changed : packet.parts(0, packet.length()));
    }
    if (keeper.dropped() == droppedBefore || padded < 0)
        return std::nullopt;

    const auto lengthOf = [](const std::vector<Part> &parts) {
        qint64 total = 0;
        for (const Part &part : parts)
            total += part.length;
        return total;
    };
    qint64 segments = 0;
    for (const auto &parts : shown)
        segments += lengthOf(parts) / 255 + 1;
    const qint64 pageCount = qint64(pages.size());
    const qint64 padding = std::max<qint64>(0, pageCount - segments) * 255;
    if (kind == Kind::flac) {
        if (padding > 0xFFFFFF)
            return std::nullopt;
        // The padding block's size, then its zeros.
        shown[padded][0].bytes.replace(1, 3, bigEndianBytes(padding, 3));
    }
    if (padding > 0)
        shown[padded].push_back(Part::zeros(padding));

    // The packets' lacing values and bytes, dealt out over the same number
    // of pages: full pages first, then one segment a page.
    std::vector<unsigned char> lacing;
    std::vector<Part> bytes;
    for (const auto &parts : shown) {
        const qint64 length = lengthOf(parts);
        lacing.insert(lacing.end(), size_t(length / 255), 255);
        lacing.push_back(static_cast<unsigned char>(length % 255));
        bytes.insert(bytes.end(), parts.begin(), parts.end());
    }
    Edit edit {first->end(), pages.back().end() - first->end(), {}};
    size_t segment = 0;
    size_t part = 0;
    qint64 within = 0; // of that part
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (qint64 i = 0; i < pageCount; ++i) {
        const qint64 count = std::min<qint64>(255, qint64(lacing.size() - segment) - (pageCount - i - 1));
        if (count < 1)
            return std::nullopt;
        QByteArray header(reinterpret_cast<const char *>(pages[size_t(i)].bytes), 27);
        const bool continued = segment > 0 && lacing[segment - 1] == 255;
        bool ends = false;
        qint64 dataLength = 0;
        for (qint64 s = 0; s < count; ++s) {
            header += char(lacing[segment + size_t(s)]);
            ends = ends || lacing[segment + size_t(s)] < 255;
            dataLength += lacing[segment + size_t(s)];
        }
        segment += size_t(count);
        header[5] = char(continued ? 0x01 : 0x00);
        // A page where no packet ends has no position; headers are at 0.
        header.replace(6, 8, QByteArray(8, ends ? '\0' : '\xFF'));
        header.replace(22, 4, QByteArray(4, '\0'));
        header[26] = char(count);
        quint32 crc = oggCrc(0, reinterpret_cast<const unsigned char *>(header.constData()), header.size());
        std::vector<Part> data;
        while (dataLength > 0) {
            const Part &from = bytes[part];
            const qint64 take = std::min(dataLength, from.length - within);
            if (from.kind == Part::Kind::file) {
                data.push_back(Part::file(from.fileOffset + within, take));
                for (qint64 done = 0; done < take;) {
                    const qint64 chunk = std::min<qint64>(buffer.size(), take - done);
                    auto *into = reinterpret_cast<unsigned char *>(buffer.data());
                    if (!readAt(fd, from.fileOffset + within + done, into, chunk))
                        return std::nullopt;
                    crc = oggCrc(crc, into, chunk);
                    done += chunk;
                }
            } else if (from.kind == Part::Kind::zeros) {
                data.push_back(Part::zeros(take));
                crc = oggCrcOfZeros(crc, take);
            } else {
                data.push_back(Part::of(from.bytes.mid(within, take)));
                crc = oggCrc(crc, reinterpret_cast<const unsigned char *>(from.bytes.constData()) + within, take);
            }
            dataLength -= take;
            within += take;
            if (within == from.length) {
                ++part;
                within = 0;
            }
        }
        header.replace(22, 4, littleEndianBytes(crc, 4));
        edit.with.push_back(Part::of(header));
        edit.with.insert(edit.with.end(), data.begin(), data.end());
    }
    return edit;
}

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
    if (bytes.isEmpty())
        return;
    m_pieces.push_back({m_size, bytes.size(), -1, bytes});
    m_size += bytes.size();
}

void PictureSkippingFile::addZeros(qint64 length)
{
    if (length <= 0)
        return;
    m_pieces.push_back({m_size, length, kZeros, {}});
    m_size += length;
}

PictureSkippingFile PictureSkippingFile::inspect(int fd, qint64 maxPictureBytes)
{
    return inspect(fd, maxPictureBytes, true);
}

PictureSkippingFile PictureSkippingFile::inspectWithoutPictures(int fd)
{
    return inspect(fd, kMaxPictureBytes, false);
}

PictureSkippingFile PictureSkippingFile::inspect(int fd, qint64 maxPictureBytes, bool keepsPictures)
{
    PictureSkippingFile view;
    view.m_fd = fd;
    struct stat status { };
    const qint64 fileSize = ::fstat(fd, &status) == 0 ? qint64(status.st_size) : 0;
    Keeper keeper(maxPictureBytes, keepsPictures);

    std::vector<Edit> edits;
    qint64 tagEnd = 0;
    if (auto edit = id3Edit(fd, 0, keeper, tagEnd, &view.m_leadingTag))
        edits.push_back(*edit);
    const bool leadingOnly = !edits.empty();
    if (auto edit = flacEdit(fd, tagEnd, fileSize, keeper)) {
        edits.push_back(*edit);
    } else if (tagEnd == 0) {
        for (auto more :
            {mp4Edits(fd, fileSize, keeper), chunkedId3Edits(fd, fileSize, keeper), asfEdits(fd, fileSize, keeper)})
            edits.insert(edits.end(), more.begin(), more.end());
        if (auto edit = oggEdit(fd, fileSize, keeper))
            edits.push_back(*edit);
    }
    const auto ape = apeEdits(fd, std::max<qint64>(tagEnd, 1), fileSize, keeper);
    edits.insert(edits.end(), ape.begin(), ape.end());
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.offset < b.offset; });
    // Edits of a damaged file may overlap: the view is then the file itself.
    for (size_t i = 1; i < edits.size(); ++i) {
        if (edits[i - 1].offset + edits[i - 1].length > edits[i].offset) {
            edits.clear();
            break;
        }
    }

    qint64 copied = 0; // the file before this is in the view
    for (const Edit &edit : edits) {
        view.addFileRange(copied, edit.offset - copied);
        for (const Part &part : edit.with) {
            if (part.kind == Part::Kind::file)
                view.addFileRange(part.fileOffset, part.length);
            else if (part.kind == Part::Kind::zeros)
                view.addZeros(part.length);
            else
                view.addBytes(part.bytes);
        }
        copied = edit.offset + edit.length;
    }
    view.addFileRange(copied, fileSize - copied);
    view.m_skips = !edits.empty();
    view.m_onlyLeadingFrames = leadingOnly && edits.size() == 1;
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
        if (piece->fileOffset == kZeros) {
            std::memset(into + done, 0, size_t(count));
        } else if (piece->fileOffset < 0) {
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
