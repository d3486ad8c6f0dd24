#pragma once

#include "platform/media/picture_skipping_file.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace velmo {

// The ID3v2 frames of an MP3 too large to load, which a PictureSkippingFile
// leaves out of the tag at the file's start, to be put back, a piece at a
// time, into the ID3v2.4 tag that TagLib writes without them: a tag change
// never holds a huge picture in memory.
class LargeFrames {
public:
    // Nothing unless the view leaves out frames of that tag and nothing else,
    // and they can be carried into version 2.4 as they are (compressed,
    // encrypted or grouped version 2.3 frames cannot, nor version 2.2 ones).
    // `fd` is the file the view shows.
    static std::optional<LargeFrames> of(const PictureSkippingFile &view, int fd);

    // Writes the view to `to`.
    static bool writeView(const PictureSkippingFile &view, int to);

    // Writes `changed`, the view as TagLib saved it, to `to` with the frames,
    // read from `original`, added to the end of its tag's frames.
    bool writeInto(int original, int changed, int to) const;

    // What the frames add to a file [bytes].
    qint64 bytes() const;

private:
    struct Frame {
        QByteArray header; // as version 2.4 has it
        qint64 bodyOffset = 0; // in the original
        qint64 bodyLength = 0; // as read, without unsynchronisation
        bool unsynchronised = false; // stored with a zero after 0xFF
    };
    std::vector<Frame> m_frames;
};

} // namespace velmo
