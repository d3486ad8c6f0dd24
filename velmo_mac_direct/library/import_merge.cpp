/*
 * Merges a batch into the library through one set of identifiers in use, seeded from the current
 * records. The batch is walked in order, and album artists and sorting are worked out last, over
 * the joined list.
 */
#include "velmo_mac_direct/library/import_merge.h"

#include "velmo_mac_direct/library/album_derivation.h"

#include <QSet>

namespace velmo {

ImportMerge::Outcome ImportMerge::mergeImported(const QList<MacTrack> &current, const QList<MacTrack> &incoming)
{
    Outcome outcome;
    QList<MacTrack> tracks = current;
    QSet<QString> held;
    const auto hold = [&](const MacTrack &track) {
        held.insert(track.libraryID);
        if (const auto id = trimmedNonEmpty(track.descriptor.id))
            held.insert(*id);
    };
    for (const MacTrack &track : current)
        hold(track);

    for (const MacTrack &track : incoming) {
        // A record with a blank descriptor identity is matched by its libraryID alone.
        const auto id = trimmedNonEmpty(track.descriptor.id);
        // Also keeps an appended record from taking an identifier in use.
        if ((id && held.contains(*id)) || held.contains(track.libraryID)) {
            ++outcome.duplicates;
            continue;
        }
        tracks.append(track);
        // Held at once, so a repeat later in the batch is caught: the same new record twice gives
        // 1 added and 1 duplicate.
        hold(track);
        ++outcome.added;
    }
    outcome.tracks = AlbumDerivation::libraryTrackOrder(AlbumDerivation::inferAutomaticAlbumArtists(tracks));
    return outcome;
}

} // namespace velmo
