#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/library/playlist.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmo::PlaylistPageRules {

// "LOCAL MIX" for the daily mix, "AI MIX" for an AI mix, else "PLAYLIST".
QString kindLabel(const Playlist &playlist);
// Whether the user owns it: one of `userPlaylists` has its id.
bool isUserPlaylist(const Playlist &playlist, const QList<Playlist> &userPlaylists);
// What the cover generator is told of it: its mix's prompt, else its subtitle.
QString coverContext(const Playlist &playlist);

// A move of rows: the row at `from` goes before the row that stood at
// `offset` before the move (the row count: the end).
struct RowMove {
    qsizetype from = 0;
    qsizetype offset = 0;
    friend bool operator==(const RowMove &, const RowMove &) = default;
};
// "Move Up" and "Move Down" of row `row` of `count`; none where the item is
// disabled (the first row up, the last down).
std::optional<RowMove> moveUp(qsizetype row, qsizetype count);
std::optional<RowMove> moveDown(qsizetype row, qsizetype count);
// A text dropped on row `target`: the first line names the row dragged,
// which ends where the target stood. None (the drop is refused) for a
// playlist the user does not own, an empty text or an id of no row.
std::optional<RowMove> dropMove(
    bool userPlaylist, const QList<MacTrack> &rows, const QString &payload, qsizetype target);

// Rows leave out the tracks the library lost, while the playlist's edits
// take positions in its stored list. A row's stored position is its
// track's, found by stableID (a stored list holds each once); an offset's is
// that of the row standing there, or the stored end past the last row. None
// when the row's track is no longer stored: no edit then, rather than one
// that hits a neighbour.
std::optional<qsizetype> storedPosition(const QList<Track> &stored, const QList<MacTrack> &rows, qsizetype row);
std::optional<qsizetype> storedOffset(const QList<Track> &stored, const QList<MacTrack> &rows, qsizetype offset);

} // namespace velmo::PlaylistPageRules
