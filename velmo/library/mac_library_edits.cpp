// The user's corrections of the library: they live in the index, never in
// the audio files.
#include "velmo/library/mac_library.h"

#include "platform/text_folding.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/artwork_acceptance.h"

#include <algorithm>

namespace velmo {

namespace {

// The selected records as they are now, in library order.
QList<MacTrack> selected(const QList<MacTrack> &tracks, const QSet<QString> &libraryIDs)
{
    // This copies the records, so a caller can take them before an edit and still have the old
    // values once the library's list has been replaced.
    QList<MacTrack> records;
    for (const MacTrack &track : tracks) {
        if (libraryIDs.contains(track.libraryID))
            records.append(track);
    }
    return records;
}

// Strikes each track's ID off a copy of the requested set, and whatever remains is not in the
// library. Asking for {a, b} when the library has just a leaves {b}, so the result is false. An
// empty request gives true, which is why the grouping methods test for emptiness separately.
bool holdsAll(const QList<MacTrack> &tracks, const QSet<QString> &libraryIDs)
{
    QSet<QString> missing = libraryIDs;
    for (const MacTrack &track : tracks)
        missing.remove(track.libraryID);
    return missing.isEmpty();
}

// An edit of the album grouping keeps the track's own title and artist edits.
MacTrack::MetadataOverride regrouped(const MacTrack &track, const QString &album, const QString &albumArtist)
{
    // Without an earlier edit, the title and artist come from the descriptor and are written into
    // the new override, and there is no recording ID to carry over. An earlier edit supplies all
    // three values.
    const auto &edit = track.metadataOverride;
    return {edit ? edit->title : track.descriptor.title, edit ? edit->artist : track.descriptor.artist, album,
        albumArtist, edit ? edit->recordingID : std::nullopt};
}

} // namespace

bool MacLibrary::isUsableArtwork(const QByteArray &image)
{
    return ArtworkAcceptance::isUsableArtwork(image);
}

// Returns the position of the first match, or -1 for an unknown ID. The position holds just for
// the current list, so callers look it up and use it before they commit a new one.
qsizetype MacLibrary::indexOfTrack(const QString &libraryID) const
{
    const auto found = std::find_if(m_tracks.cbegin(), m_tracks.cend(),
        [&libraryID](const MacTrack &track) { return track.libraryID == libraryID; });
    return found == m_tracks.cend() ? -1 : found - m_tracks.cbegin();
}

std::optional<MacTrack> MacLibrary::track(const QString &libraryID) const
{
    const qsizetype at = indexOfTrack(libraryID);
    return at < 0 ? std::nullopt : std::optional<MacTrack>(m_tracks[at]);
}

// Replaces the whole track list and saves it, and the edits here go through it with a changed copy
// of m_tracks. A false result means that the save failed and the former list is back in place, so
// callers must not touch pins, favorites on disk or the status as if the edit had happened.
bool MacLibrary::commitTracks(QList<MacTrack> tracks)
{
    // While background saves are counted, the new list takes effect at once and its save is merely
    // requested. The true returned here therefore means accepted, not yet written, and this path
    // has no rollback.
    if (m_backgroundSaves > 0) {
        setTracks(std::move(tracks));
        (void)persistSoon();
        return true;
    }
    // Copied before setTracks() replaces the member, since a failed persist() needs it.
    QList<MacTrack> previous = m_tracks;
    setTracks(std::move(tracks));
    if (persist())
        return true;
    // Memory must keep agreeing with the index on disk.
    setTracks(std::move(previous));
    return false;
}

bool MacLibrary::saveChosenArtwork(const QByteArray &image, const QString &albumKey)
{
    if (refuseWhileProtected(GuardedOperation::savingArtwork))
        return false;
    if (!isUsableArtwork(image))
        return false;
    QList<MacTrack> tracks = m_tracks;
    const ArtworkData cover(image);
    for (MacTrack &track : tracks) {
        if (AlbumDerivation::albumKey(track) == albumKey)
            track.artworkData = cover;
    }
    // Equal lists leave nothing to save, for example when no track has this album key. The caller
    // gets false, as for a refusal, and the status stays as it was.
    if (tracks == m_tracks)
        return false;
    if (!commitTracks(std::move(tracks)))
        return false;
    setStatus(QStringLiteral("Saved your chosen artwork in Velmo. The source files were not changed."));
    return true;
}

// Title, artist and album must be non-blank after trimming. The two optional arguments mean "keep"
// when absent: the album artist falls back to the one now in effect, and the recording ID to that
// of an earlier edit.
bool MacLibrary::applyMetadataOverride(const QString &libraryID, const QString &title, const QString &artist,
    const QString &album, const std::optional<QString> &albumArtist, const std::optional<QString> &recordingID)
{
    if (!m_libraryIsWritable)
        return false;
    const auto newTitle = trimmedNonEmpty(title);
    const auto newArtist = trimmedNonEmpty(artist);
    const auto newAlbum = trimmedNonEmpty(album);
    if (!newTitle || !newArtist || !newAlbum)
        return false;
    const qsizetype at = indexOfTrack(libraryID);
    if (at < 0)
        return false;
    const MacTrack old = m_tracks[at];
    // Absent and blank differ here: std::nullopt keeps the effective album artist, while a given
    // string of spaces trims to empty and is refused below.
    const QString newAlbumArtist
        = albumArtist ? Text::trimmedWhitespace(*albumArtist) : AlbumDerivation::effectiveAlbumArtist(old);
    if (newAlbumArtist.isEmpty())
        return false;

    QList<MacTrack> tracks = m_tracks;
    tracks[at].metadataOverride = MacTrack::MetadataOverride {*newTitle, *newArtist, *newAlbum, newAlbumArtist,
        recordingID ? recordingID : (old.metadataOverride ? old.metadataOverride->recordingID : std::nullopt)};
    if (!commitTracks(std::move(tracks)))
        return false;
    // Runs after the commit, with the record as it was before, because a new album or album artist
    // can change the album key that a pin refers to. A failed save returns earlier and leaves the
    // pins alone.
    remapPinnedAlbumKeys({old});
    setStatus(QStringLiteral("Updated ") + *newTitle + QStringLiteral(" in Velmo. The source file was not changed."));
    return true;
}

bool MacLibrary::restoreSourceMetadata(const QString &libraryID)
{
    if (!m_libraryIsWritable)
        return false;
    const qsizetype at = indexOfTrack(libraryID);
    if (at < 0)
        return false;
    const MacTrack old = m_tracks[at];
    QList<MacTrack> tracks = m_tracks;
    // Drops the entire override, including the recording ID and any album grouping.
    // restoreSourceGrouping() is the narrower undo that keeps title and artist edits.
    tracks[at].metadataOverride.reset();
    if (!commitTracks(std::move(tracks)))
        return false;
    remapPinnedAlbumKeys({old});
    setStatus(QStringLiteral("Restored the source file's metadata."));
    return true;
}

bool MacLibrary::groupTracksAsAlbum(const QSet<QString> &libraryIDs, const QString &album, const QString &albumArtist)
{
    if (refuseWhileProtected(GuardedOperation::changingAlbumGrouping))
        return false;
    const QString newAlbum = Text::trimmedWhitespace(album);
    const QString newAlbumArtist = Text::trimmedWhitespace(albumArtist);
    // The request is all or nothing: a single ID that is no longer in the library refuses the
    // whole grouping.
    if (libraryIDs.isEmpty() || newAlbum.isEmpty() || newAlbumArtist.isEmpty() || !holdsAll(m_tracks, libraryIDs)) {
        setStatus(QStringLiteral("Select available tracks and enter an album name and album artist."));
        return false;
    }
    // Grouping must not quietly merge the selection into an album the user
    // did not select.
    const QString target = AlbumDerivation::albumKey(newAlbumArtist, newAlbum);
    // Compares derived keys, not the typed names. If an album has three tracks and two are
    // selected under its present name and album artist, the third still has the target key, so the
    // grouping is refused. With all three selected it passes.
    for (const MacTrack &track : std::as_const(m_tracks)) {
        if (!libraryIDs.contains(track.libraryID) && AlbumDerivation::albumKey(track) == target) {
            setStatus(QStringLiteral("Unselected tracks already use this album name and album artist. Include them in "
                                     "your selection, or choose a different album artist."));
            return false;
        }
    }

    // Taken before the commit, because the remapping of pins needs the records with their former
    // grouping.
    const QList<MacTrack> old = selected(m_tracks, libraryIDs);
    QList<MacTrack> tracks = m_tracks;
    for (MacTrack &track : tracks) {
        if (libraryIDs.contains(track.libraryID))
            track.metadataOverride = regrouped(track, newAlbum, newAlbumArtist);
    }
    if (!commitTracks(std::move(tracks)))
        return false;
    remapPinnedAlbumKeys(old);
    // "tracks" also for one.
    setStatus(QStringLiteral("Grouped ") + QString::number(libraryIDs.size()) + QStringLiteral(" tracks as ") + newAlbum
        + QStringLiteral(". Track artists and source files were not changed."));
    return true;
}

bool MacLibrary::restoreSourceGrouping(const QSet<QString> &libraryIDs)
{
    if (!m_libraryIsWritable || libraryIDs.isEmpty() || !holdsAll(m_tracks, libraryIDs))
        return false;
    const QList<MacTrack> old = selected(m_tracks, libraryIDs);
    QList<MacTrack> tracks = m_tracks;
    for (MacTrack &track : tracks) {
        // Always an edit, so that the file's own album artist decides, not an
        // inferred one.
        if (libraryIDs.contains(track.libraryID))
            track.metadataOverride = regrouped(track, track.descriptor.album, track.descriptor.albumArtist);
    }
    if (!commitTracks(std::move(tracks)))
        return false;
    remapPinnedAlbumKeys(old);
    setStatus(QStringLiteral("Restored source album grouping. Track title and artist edits were retained."));
    return true;
}

void MacLibrary::removeTracks(const QSet<QString> &libraryIDs)
{
    if (refuseWhileProtected(GuardedOperation::changingLibrary))
        return;
    // Kept so that a failed commit can put the favorites back along with the tracks.
    const QSet<QString> previousFavorites = m_favoriteIDs;
    QList<MacTrack> tracks = m_tracks;
    tracks.removeIf([&libraryIDs](const MacTrack &track) { return libraryIDs.contains(track.libraryID); });
    // subtract() changes the set it is called on, so it works on a copy and the member changes
    // through its setter.
    setFavoriteIDs(QSet<QString>(m_favoriteIDs).subtract(libraryIDs));
    if (!commitTracks(std::move(tracks))) {
        setFavoriteIDs(previousFavorites);
        return;
    }
    // The reduced favorites are written after the commit succeeds, so a failed removal leaves the
    // stored ones untouched.
    writeFavorites();
    prunePinnedAlbumKeys();
    const qsizetype count = libraryIDs.size();
    setStatus(QStringLiteral("Removed ") + QString::number(count)
        + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
        + QStringLiteral(" from the library. Source files were not deleted."));
}

// Drops pins whose album no longer exists and keeps the rest in their order: pins a, b, c with
// albums a and c become a, c. It must run after the track list has changed, and it writes nothing
// if no pin was dropped.
void MacLibrary::prunePinnedAlbumKeys()
{
    QSet<QString> keys;
    for (const MacAlbum &album : albums())
        keys.insert(album.key);
    QStringList kept = m_pinnedAlbumKeys;
    kept.removeIf([&keys](const QString &key) { return !keys.contains(key); });
    if (kept == m_pinnedAlbumKeys)
        return;
    setPinnedAlbumKeys(std::move(kept));
    writePinnedAlbumKeys();
}

// The track's own cover wins. Otherwise the album with the same key supplies one, and the result
// is empty if no album matches.
std::optional<ArtworkData> MacLibrary::artworkData(const MacTrack &track)
{
    if (track.artworkData)
        return track.artworkData;
    const QString key = AlbumDerivation::albumKey(track);
    for (const MacAlbum &album : albums()) {
        if (album.key == key)
            return album.artworkData();
    }
    return std::nullopt;
}

} // namespace velmo
