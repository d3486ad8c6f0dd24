#pragma once

#include <taglib/tbytevector.h>

#include <optional>
#include <string>
#include <vector>

namespace TagLib {
class File;
}

namespace velmo {

// A picture embedded in an audio file, with its role as TagLib names picture
// types ("Front Cover", "Other", "Back Cover" …); no role where the format
// keeps none (MP4).
struct EmbeddedPicture {
    TagLib::ByteVector data;
    std::optional<std::string> pictureType;
};

// The pictures of a file in its own order, gathered format by format: ID3v2
// APIC frames (MP3, WAV, AIFF, TrueAudio), FLAC picture blocks, Xiph picture
// comments (Ogg Vorbis, Opus, Speex, FLAC), MP4 "covr" items, ASF
// "WM/Picture" attributes and APE cover items (APE, WavPack, Musepack, and
// MP3 without ID3v2 pictures).
std::vector<EmbeddedPicture> embeddedPictures(TagLib::File *file);

// The picture to show: the highest score ("Front Cover" 100, "Other" 10,
// anything else 0), then the most bytes, then the earliest. Pictures without
// data, or too large to report their size, are never chosen.
const EmbeddedPicture *bestPicture(const std::vector<EmbeddedPicture> &pictures);

} // namespace velmo
