#pragma once

#include "platform/bookmark.h"
#include "platform/byte_budget.h"
#include "platform/cancellation.h"
#include "velmo/library/artwork_acceptance.h"
#include "velmo/library/mac_track.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmo {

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

    // What the reads of one batch share: the verdicts on covers, so that a
    // cover is decoded once and kept once, and one reading of the mount
    // table. Safe to share between threads.
    // The memory the reads of a batch and the covers it keeps may hold at
    // once: each read takes its share of the budget by the pictures it will
    // hold before it opens the file, so workers reading files with large
    // pictures wait for one another; the covers kept take theirs until the
    // batch ends, up to half of the budget, and past that are written out
    // of memory by `writeCover` (without it they stay in memory).
    static constexpr qint64 kBatchMemoryBytes = 256 * 1024 * 1024;
    struct Batch {
        explicit Batch(qint64 memoryBytes = kBatchMemoryBytes, ArtworkVerdicts::CoverWriter writeCover = {})
            : memory(memoryBytes), verdicts(memory, readBytes(), std::move(writeCover))
        { }
        ByteBudget memory;
        // The most one read takes: the half that the covers leave free.
        qint64 readBytes() const { return memory.total() / 2; }
        ArtworkVerdicts verdicts;
        Bookmark::Resolver mounts;
    };

    // A complete new record (its `libraryID` is its descriptor's `id`), or
    // nothing when the file is not available locally, no bookmark can be made
    // for it or no audio can be read from it. With `computeContentHash` the
    // descriptor carries the file's SHA-256 (none once `cancel` is set while
    // it hashes). Blocks while it reads; safe on any thread.
    static std::optional<MacTrack> read(
        const QString &path, bool computeContentHash, Batch &batch, const CancellationToken &cancel = {});
    static std::optional<MacTrack> read(const QString &path, bool computeContentHash);
};

} // namespace velmo
