/*
 * Shows playlists as tiles and acts on them. setPlaylists joins each playlist with the tracks the
 * library still holds and hands the finished tiles to the keyed base; data then derives texts and
 * artwork keys from a tile when a view asks. Clicks go out through the actions given at
 * construction, while a text drop is resolved against the library and added there directly.
 */
#include "velmo/browse/playlist_tiles_model.h"

#include "velmo/browse/library_page_rules.h"
#include "velmo/library/music_library.h"

#include <QUuid>

namespace velmo {

PlaylistTilesModel::PlaylistTilesModel(
    MusicLibrary &playlists, MacArtworkImageCache *cache, Actions actions, QObject *parent)
    : KeyedRowsModel<PlaylistTile>(parent),
      m_playlists(playlists),
      m_keys(cache ? std::make_unique<ArtworkKeys>(*cache) : nullptr),
      m_actions(std::move(actions))
{ }

QString PlaylistTilesModel::keyOf(const PlaylistTile &tile) const
{
    // idRole gives out this same string, and open and dropText take it back.
    return tile.playlist.id.toString(QUuid::WithoutBraces);
}

void PlaylistTilesModel::setPlaylists(const QList<Playlist> &playlists)
{
    // One list per playlist, in the same order: held[i] belongs to playlists[i].
    const QList<QList<MacTrack>> held = m_playlists.macTracks(playlists);
    QList<PlaylistTile> tiles;
    tiles.reserve(playlists.size());
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const Playlist &playlist = playlists[i];
        std::optional<ArtworkData> artwork;
        if (playlist.artworkImageData)
            artwork = ArtworkData(*playlist.artworkImageData);
        else if (!held[i].isEmpty())
            artwork = held[i].first().artworkData;
        tiles.append({playlist, held[i].size(), std::move(artwork)});
    }
    replaceRows(std::move(tiles));
}

void PlaylistTilesModel::open(const QString &playlistID)
{
    const int row = rowOf(playlistID);
    if (row < 0 || !m_actions.open)
        return;
    // A copy, because the action may replace the rows, which would leave a reference dangling.
    const Playlist playlist = m_rows[row].playlist;
    m_actions.open(playlist);
}

void PlaylistTilesModel::create()
{
    if (m_actions.create)
        m_actions.create();
}

bool PlaylistTilesModel::dropText(const QString &playlistID, const QString &text)
{
    const QUuid id(playlistID);
    bool stored = false;
    for (const Playlist &playlist : m_playlists.userPlaylists())
        stored = stored || playlist.id == id;
    // Text that is not a UUID parses to the null id and is refused here, as is any id that is not
    // a user playlist's.
    if (id.isNull() || !stored)
        return false;
    // One pass over the library makes each dropped id a single lookup; of tracks with equal ids
    // the last stays.
    QHash<QString, const Track *> tracks;
    for (const Track &track : m_playlists.tracks())
        tracks.insert(track.stableID, &track);
    QList<Track> named;
    for (const QString &libraryID : LibraryPageRules::droppedLibraryIDs(text)) {
        if (const Track *track = tracks.value(libraryID))
            named.append(*track);
    }
    m_playlists.addTracks(named, id);
    // The answer tells whether an id matched, not whether the playlist grew.
    return !named.isEmpty();
}

QVariant PlaylistTilesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const PlaylistTile &tile = m_rows[index.row()];
    switch (role) {
    case idRole:
        return keyOf(tile);
    case nameRole:
        return tile.playlist.name;
    case subtitleRole:
        return LibraryPageRules::playlistSubtitleText(tile.playlist, tile.resolvedCount);
    case artworkKeyRole:
        return m_keys ? m_keys->key(tile.artwork) : QString();
    case seedRole:
        return LibraryPageRules::playlistSeed(tile.playlist);
    case symbolNameRole:
        return tile.playlist.symbolName();
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistTilesModel::roleNames() const
{
    return {{idRole, "playlistID"}, {nameRole, "name"}, {subtitleRole, "subtitle"}, {artworkKeyRole, "artworkKey"},
        {seedRole, "seed"}, {symbolNameRole, "symbolName"}};
}

} // namespace velmo
