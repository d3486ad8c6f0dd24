// Outside changes folded into the library: watched-folder rescans, metadata
// sent from the phone, and the pins that follow albums whose keys changed.
#include "velmo/library/mac_library.h"

#include "platform/text_folding.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/import_merge.h"
#include "velmo/library/library_overlay.h"

#include <QImage>

#include <algorithm>

namespace velmo {

MacLibrary::FolderScanResult MacLibrary::applyFolderScan(
    const QList<MacTrack> &scanned, const QSet<QString> &missingIDs)
{
    if (!m_libraryIsWritable || m_backupRestoreHold != BackupRestoreHold::none)
        return {};
    // Most rescans find nothing new and nothing gone: nothing to save.
    if (scanned.isEmpty() && missingIDs.isEmpty())
        return {true, 0, 0, {}};
    const QList<MacTrack> previous = m_tracks;
    QSet<QString> missing = missingIDs;
    QList<MacTrack> tracks = m_tracks;

    // A file moved or renamed inside the watched folders: the scan finds it
    // new while its record is missing. Same bytes, same record.
    // Read through a const view: a write would copy the whole shared list,
    // which only a re-link needs.
    const QList<MacTrack> &current = tracks;
    std::vector<qsizetype> missingPositions;
    for (qsizetype at = 0; at < current.size(); ++at) {
        if (missing.contains(current[at].libraryID))
            missingPositions.push_back(at);
    }
    QList<MacTrack> newRecords;
    for (const MacTrack &record : scanned) {
        const std::optional<QString> &hash = record.descriptor.contentSHA256;
        const auto found = !hash
            ? missingPositions.cend()
            : std::find_if(missingPositions.cbegin(), missingPositions.cend(), [&](qsizetype at) {
                  return missing.contains(current[at].libraryID) && current[at].contentIdentities().contains(*hash);
              });
        if (found == missingPositions.cend()) {
            newRecords.append(record);
            continue;
        }
        MacTrack &moved = tracks[*found];
        missing.remove(moved.libraryID);
        moved = moved.upgraded(record, moved.contentIdentities().unite(record.contentIdentities()));
    }

    const qsizetype before = tracks.size();
    tracks.removeIf([&missing](const MacTrack &track) { return missing.contains(track.libraryID); });
    const int removed = int(before - tracks.size());

    ImportMerge::Outcome merged = ImportMerge::mergeImported(tracks, newRecords);
    setTracks(std::move(merged.tracks));
    if (!persist()) {
        setTracks(previous);
        return {};
    }

    remapPinnedAlbumKeys(previous);
    // A missing file may have come back under another name and format with
    // the same tags, and so under the same identifier: it stays a favourite.
    QSet<QString> held;
    held.reserve(m_tracks.size());
    for (const MacTrack &track : std::as_const(m_tracks))
        held.insert(track.libraryID);
    QSet<QString> favorites = m_favoriteIDs;
    for (const QString &id : std::as_const(missing)) {
        if (!held.contains(id))
            favorites.remove(id);
    }
    setFavoriteIDs(std::move(favorites));
    writeFavorites();

    FolderScanResult result {true, merged.added, removed, {}};
    QHash<QString, QString> ownerOfHash;
    const Bookmark::Resolver resolver;
    for (const MacTrack &track : std::as_const(m_tracks)) {
        if (const auto location = ImportMerge::location(track.bookmark, resolver); location)
            result.pathOwners.insert(*location, result.pathOwners.value(*location, track.libraryID));
        for (const QString &identity : track.contentIdentities())
            ownerOfHash.insert(identity, ownerOfHash.value(identity, track.libraryID));
    }
    // A scanned file that turned out to be a track held elsewhere points to it.
    for (const MacTrack &record : scanned) {
        if (!record.descriptor.contentSHA256)
            continue;
        const auto owner = ownerOfHash.constFind(*record.descriptor.contentSHA256);
        if (owner == ownerOfHash.cend())
            continue;
        if (const auto location = ImportMerge::location(record.bookmark, resolver); location)
            result.pathOwners.insert(*location, *owner);
    }
    if (merged.added > 0 && m_onNewTracksAdded)
        m_onNewTracksAdded();
    return result;
}

bool MacLibrary::applyLibraryOverlay(const VelmoTransferContract::LibraryOverlay &overlay)
{
    if (!m_libraryIsWritable || !overlay.isValid())
        return false;
    if (overlay.artworkData && QImage::fromData(*overlay.artworkData).isNull())
        return false;
    const auto found = std::find_if(m_tracks.cbegin(), m_tracks.cend(),
        [&](const MacTrack &track) { return track.contentIdentities().contains(overlay.contentSHA256); });
    if (found == m_tracks.cend())
        return false;

    const QList<MacTrack> previous = m_tracks;
    QList<MacTrack> tracks = m_tracks;
    MacTrack &track = tracks[found - m_tracks.cbegin()];
    const auto &d = track.descriptor;
    // The phone confirming the file's own tags, in whatever normal form, is no edit.
    const auto same = [](const QString &a, const QString &b) { return Text::canonicallyEqual(a, b); };
    const bool confirmsTags = !track.metadataOverride && same(overlay.title, d.title) && same(overlay.artist, d.artist)
        && same(overlay.album, d.album) && same(overlay.albumArtist, d.albumArtist);
    if (!confirmsTags) {
        const auto &edit = track.metadataOverride;
        track.metadataOverride = MacTrack::MetadataOverride {overlay.title, overlay.artist, overlay.album,
            overlay.albumArtist, edit && edit->recordingID ? edit->recordingID : std::optional(d.id)};
    }
    if (overlay.artworkData)
        track.artworkData = overlay.artworkData;
    const QString title = AlbumDerivation::effectiveTitle(track);

    setTracks(AlbumDerivation::inferAutomaticAlbumArtists(tracks));
    if (!persist()) {
        setTracks(previous);
        return false;
    }
    remapPinnedAlbumKeys(previous);
    setStatus(QStringLiteral("Applied transferred metadata and artwork for ") + title + QLatin1Char('.'));
    return true;
}

void MacLibrary::remapPinnedAlbumKeys(const QList<MacTrack> &previousTracks)
{
    if (m_pinnedAlbumKeys.isEmpty())
        return;
    QHash<QString, QString> currentKeyOf;
    QSet<QString> currentKeys;
    for (const MacAlbum &album : albums()) {
        currentKeys.insert(album.key);
        for (const MacTrack &track : album.tracks) {
            if (!currentKeyOf.contains(track.libraryID))
                currentKeyOf.insert(track.libraryID, album.key);
        }
    }
    const auto previousGroups = AlbumDerivation::albumGroups(previousTracks);
    QHash<QString, const QList<MacTrack> *> previousByKey;
    for (const auto &group : previousGroups)
        previousByKey.insert(group.key, &group.members);

    // A pin stays where its album still is, then follows each of its tracks
    // to wherever they went; every key is pinned once, at its first place.
    QStringList remapped;
    QSet<QString> taken;
    const auto take = [&](const QString &key) {
        if (!taken.contains(key)) {
            taken.insert(key);
            remapped.append(key);
        }
    };
    for (const QString &pin : std::as_const(m_pinnedAlbumKeys)) {
        if (currentKeys.contains(pin))
            take(pin);
        if (const QList<MacTrack> *members = previousByKey.value(pin)) {
            for (const MacTrack &track : *members) {
                const auto key = currentKeyOf.constFind(track.libraryID);
                if (key != currentKeyOf.cend())
                    take(*key);
            }
        }
    }
    setPinnedAlbumKeys(std::move(remapped));
    writePinnedAlbumKeys();
}

} // namespace velmo
