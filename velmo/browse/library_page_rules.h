#pragma once

#include "velmo/library/mac_album.h"
#include "velmo/library/mac_artist_summary.h"
#include "velmo/library/playlist.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmo::LibraryPageRules {

// One adaptive column definition: as many columns of at least `minimum` as
// fit in `width` with `spacing` between them, each as wide as the room
// shared out, but never wider than `maximum` (the grid is then leading-
// aligned). A width under `minimum` still gets one column, that wide.
struct GridColumns {
    int count = 1;
    double cellWidth = 0;
    friend bool operator==(const GridColumns &, const GridColumns &) = default;
};
GridColumns adaptiveColumns(double width, double minimum, double maximum, double spacing);

// The Albums page's strip: the library's pinned albums (in pin order) whose
// key is among `albums`' keys.
QList<MacAlbum> visiblePinnedAlbums(const QList<MacAlbum> &pinnedAlbums, const QList<MacAlbum> &albums);
// The grid: `albums` in their order, less the ones in the strip.
QList<MacAlbum> unpinnedAlbums(const QList<MacAlbum> &albums, const QList<MacAlbum> &visiblePinned);
// The tile's mark: the selection is exactly the album's tracks.
bool albumIsSelected(const MacAlbum &album, const QSet<QString> &selectedIDs);
QSet<QString> trackIDs(const QList<MacTrack> &tracks);

// "2 albums · 1 song" under an artist's name.
QString artistCountsText(const MacArtistSummary &artist);
// "Name, 1 albums, 1 song": "albums" whatever the count.
QString artistAccessibleLabel(const MacArtistSummary &artist);

// A playlist tile's placeholder seed: its id as an upper-case UUID string.
QString playlistSeed(const Playlist &playlist);
// The subtitle, else the count of the songs the library still holds.
QString playlistSubtitleText(const Playlist &playlist, qsizetype resolvedTrackCount);
// The library ids of a text drop: one a line, trimmed, empty lines dropped.
QStringList droppedLibraryIDs(const QString &text);

// "%d:%02d" of whole minutes and seconds, no hours field.
QString durationText(qint64 seconds);

// The new-playlist sheet may create: the name, trimmed, is not empty.
bool isSubmittablePlaylistName(const QString &name);

} // namespace velmo::LibraryPageRules
