#pragma once

#include "platform/bookmark.h"
#include "velmo/library/mac_track.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmo {

// Folds a batch of freshly read records into the library's records,
// recognising the files the library already holds and keeping what belongs
// to the user: identity (and with it the favourite mark), date added, edits
// and the inferred album artist.
class ImportMerge {
public:
    struct Outcome {
        // In library track order, every `libraryID` once.
        QList<MacTrack> tracks;
        // Every incoming record is counted exactly once.
        int added = 0;
        int upgraded = 0;
        int duplicates = 0;

        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    ImportMerge() = delete;

    // A function of its two lists alone (and of where their bookmarks lead).
    // Each incoming record is recognised, in this order, by a content hash
    // the list holds (a duplicate, which only fills a missing cover), by the
    // location of its file (a duplicate that refreshes the record from the
    // file, whatever its quality), or by its descriptor identity (an upgrade
    // when the held copy is of lower quality, else a duplicate; never for an
    // identity made of fallbacks alone, which two recordings can share);
    // otherwise it is appended, under a fresh `libraryID` when its own is
    // taken. Records
    // placed earlier in the batch are recognised like held ones. The
    // automatic album artists are then inferred again and the list sorted.
    static Outcome mergeImported(const QList<MacTrack> &current, const QList<MacTrack> &incoming);

    // The standardised path of the file a bookmark leads to; nothing when it
    // does not resolve. A batch passes one resolver for all of its bookmarks.
    static std::optional<QString> location(
        const QByteArray &bookmark, const Bookmark::Resolver &resolver = Bookmark::Resolver());

    // An identifier for a record whose own is in `taken`: the identity digest
    // of its descriptor's identity text followed by "|2", "|3", … , the first
    // that is not taken.
    static QString freshLibraryID(const VelmoTransferContract::TrackDescriptor &descriptor, const QSet<QString> &taken);
};

} // namespace velmo
