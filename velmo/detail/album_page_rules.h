#pragma once

#include "velmo/detail/mac_album_companion_mode.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_track.h"

#include <QSet>
#include <QString>

#include <optional>

namespace velmo {

// The album page's texts and its choice of the inspected track.
namespace AlbumPageRules {

// "2019 · 12 songs · 48 min"; the summary alone without a positive year.
QString infoLine(const MacAlbum &album);
// "2019 · 12 songs · 48 min · Stored locally in Velmo"; "Release year
// unavailable · …" without a positive year.
QString footerText(const MacAlbum &album);
// The row's number: the track number when it is 1 or more, else the
// 1-based position in the album.
QString rowNumber(const MacTrack &track, qsizetype position);
// The effective artist differs from the album's, letter case aside.
bool showsArtistLine(const MacTrack &track, const QString &albumArtist);
// "Hide Inspector" / "Show Inspector".
QString inspectorToggleTitle(bool companionVisible);
// "Hide Lyrics, Details and About (Ctrl+Alt+I)" while shown, else "Show
// <mode> (Ctrl+Alt+I)".
QString inspectorToggleTooltip(bool companionVisible, MacAlbumCompanionMode mode);
// The track the panel shows and the list highlights: the clicked one, else
// the first id of the selection, else the playing one, else the first; the
// album's own copy, found by library ID. None for an album without tracks.
std::optional<MacTrack> inspectedTrack(const MacAlbum &album, const QString &inspectedTrackID,
    const QSet<QString> &selectedIDs, const QString &currentTrackID);
// "lyrics|<libraryID>": the companion's identity.
QString companionKey(MacAlbumCompanionMode mode, const QString &libraryID);

} // namespace AlbumPageRules

} // namespace velmo
