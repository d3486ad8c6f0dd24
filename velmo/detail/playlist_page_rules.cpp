/*
 * Decides a playlist page's labels and row moves from the arguments alone, keeping no state.
 * moveUp, moveDown and dropMove give moves in shown rows. storedPosition and storedOffset turn
 * such positions into those of the stored list, which differ once a track is left out of the rows.
 */
#include "velmo/detail/playlist_page_rules.h"

#include "velmo/browse/library_page_rules.h"

namespace velmo::PlaylistPageRules {

QString kindLabel(const Playlist &playlist)
{
    // Tested first, so the daily mix keeps its own label even if isAIMix() holds for it too.
    if (playlist.id == dailyMixPlaylistID)
        return QStringLiteral("LOCAL MIX");
    if (playlist.isAIMix())
        return QStringLiteral("AI MIX");
    return QStringLiteral("PLAYLIST");
}

bool isUserPlaylist(const Playlist &playlist, const QList<Playlist> &userPlaylists)
{
    return std::any_of(
        userPlaylists.cbegin(), userPlaylists.cend(), [&](const Playlist &stored) { return stored.id == playlist.id; });
}

QString coverContext(const Playlist &playlist)
{
    return playlist.mixRecipe ? playlist.mixRecipe->prompt : playlist.subtitle;
}

std::optional<RowMove> moveUp(qsizetype row, qsizetype count)
{
    if (row <= 0 || row >= count)
        return std::nullopt;
    return RowMove {row, row - 1};
}

std::optional<RowMove> moveDown(qsizetype row, qsizetype count)
{
    if (row < 0 || row >= count - 1)
        return std::nullopt;
    // Offsets count the rows before the move, so row + 1 would leave the row where it is. Row 1 of
    // 4 gives offset 3, in front of the old row 3.
    return RowMove {row, std::min(row + 2, count)};
}

std::optional<RowMove> dropMove(
    bool userPlaylist, const QList<MacTrack> &rows, const QString &payload, qsizetype target)
{
    const QStringList ids = LibraryPageRules::droppedLibraryIDs(payload);
    if (!userPlaylist || ids.isEmpty() || target < 0 || target >= rows.size())
        return std::nullopt;
    for (qsizetype source = 0; source < rows.size(); ++source) {
        // Dragged down, the row must go behind the target to end in its place: 0 onto 2 gives
        // offset 3, while 3 onto 1 gives offset 1.
        if (rows[source].libraryID == ids.first())
            return RowMove {source, source < target ? target + 1 : target};
    }
    return std::nullopt;
}

std::optional<qsizetype> storedPosition(const QList<Track> &stored, const QList<MacTrack> &rows, qsizetype row)
{
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    const QString &id = rows[row].libraryID;
    for (qsizetype position = 0; position < stored.size(); ++position) {
        if (stored[position].stableID == id)
            return position;
    }
    return std::nullopt;
}

std::optional<qsizetype> storedOffset(const QList<Track> &stored, const QList<MacTrack> &rows, qsizetype offset)
{
    // The end has no row to look up, and storedPosition would refuse it. With A, X, B stored and
    // A, B shown, offset 1 gives 2 and offset 2 gives 3.
    if (offset == rows.size())
        return stored.size();
    return storedPosition(stored, rows, offset);
}

} // namespace velmo::PlaylistPageRules
