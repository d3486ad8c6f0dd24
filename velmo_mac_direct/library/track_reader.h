#pragma once

#include "platform/cancellation.h"
#include "velmo_mac_direct/library/mac_track.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmo {

class ArtworkVerdicts;

// The one place where a library record is made from an audio file. Every
// value has a fallback: the tags first, then what the media framework reads
// from the container, then the file name, then fixed texts.
class TrackReader {
public:
    static inline const QString kUnknownArtist = QStringLiteral("Unknown Artist");
    static inline const QString kUnknownAlbum = QStringLiteral("Unknown Album");

    TrackReader() = delete;

    // Whether the extension, lower-cased, is one of a lossless format. The
    // extension alone decides, whatever codec the file holds.
    static bool isLosslessExtension(QStringView extension);

    // Whether a descriptor's identity rests on fallbacks alone: its title is
    // the one its file name gives and its artist is "Unknown Artist". Such an
    // identity cannot tell two recordings apart (every "Track 01.wav" of an
    // untagged rip has it).
    static bool hasFallbackIdentity(const VelmoTransferContract::TrackDescriptor &descriptor);

    // A complete new record (its `libraryID` is its descriptor's `id`), or
    // nothing when the file is not available locally, no bookmark can be made
    // for it or no audio can be read from it. With `computeContentHash` the
    // descriptor carries the file's SHA-256 (none once `cancel` is set while
    // it hashes). Blocks while it reads; safe on any thread. A batch of reads
    // shares `verdicts`, so that a cover is decoded once and kept once.
    static std::optional<MacTrack> read(
        const QString &path, bool computeContentHash, ArtworkVerdicts &verdicts, const CancellationToken &cancel = {});
    static std::optional<MacTrack> read(const QString &path, bool computeContentHash);
};

} // namespace velmo
