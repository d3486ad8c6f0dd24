#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace velmo {

// A read-only view of an audio file that leaves out embedded pictures too
// large to keep, judged by the sizes in their frame headers, so that no
// reader ever loads them: ID3v2 tags (at the file's start or in WAV or AIFF
// chunks), FLAC's metadata blocks, MP4's iTunes items, ASF's metadata
// records, APEv2 tags and the comment or metadata packets of Ogg Vorbis, Opus
// and FLAC are laid out again without them; all else reads as the file holds
// it. Frames of any kind above the limit go too, and pictures
// once those kept add up to the limit. Other containers read unchanged.
class PictureSkippingFile {
public:
    static constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;

    // The view of the open file `fd`, which must outlive it; reads never move
    // the descriptor's offset.
    static PictureSkippingFile inspect(int fd, qint64 maxPictureBytes = kMaxPictureBytes);
    // The same, leaving out every embedded picture whatever its size: for a
    // reader that has no use for them once the cover is known.
    static PictureSkippingFile inspectWithoutPictures(int fd);

    // The kept pictures' bytes of the file at `encodedPath`; 0 when it
    // cannot be opened or is not a regular file.
    static qint64 keptPictureBytesOf(const QByteArray &encodedPath);

    // Whether anything is left out; if not, the view is the file itself.
    bool skipsAnything() const { return m_skips; }
    // Bytes of the pictures the view keeps: what a reader of its tags holds.
    qint64 keptPictureBytes() const { return m_keptPictureBytes; }

    // The ID3v2 tag at the file's start, when the view leaves frames out of
    // it, and those frames as the file holds them.
    struct LeadingTag {
        int version = 0; // 0: none
        int flags = 0;
        std::vector<std::pair<qint64, qint64>> leftOutFrames; // offset, length
    };
    const LeadingTag &leadingTag() const { return m_leadingTag; }
    // Whether those frames are all the view leaves out.
    bool leavesOutOnlyLeadingFrames() const { return m_onlyLeadingFrames; }

    qint64 size() const { return m_size; }
    // The open file the view reads.
    int descriptor() const { return m_fd; }
    // Up to `length` bytes from `offset` of the view; -1 on a read error.
    qint64 read(qint64 offset, char *into, qint64 length) const;

private:
    static PictureSkippingFile inspect(int fd, qint64 maxPictureBytes, bool keepsPictures);

    // A stretch of the view: bytes of its own, or a range of the file.
    static constexpr qint64 kZeros = -2;
    struct Piece {
        qint64 start = 0; // in the view
        qint64 length = 0;
        qint64 fileOffset = -1; // -1: `bytes`; kZeros: zero bytes
        QByteArray bytes;
    };
    void addFileRange(qint64 fileOffset, qint64 length);
    void addBytes(const QByteArray &bytes);
    void addZeros(qint64 length);

    int m_fd = -1;
    bool m_skips = false;
    bool m_onlyLeadingFrames = false;
    LeadingTag m_leadingTag;
    qint64 m_keptPictureBytes = 0;
    qint64 m_size = 0;
    std::vector<Piece> m_pieces;
};

} // namespace velmo
