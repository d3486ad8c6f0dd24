/*
 * Presents albums or tracks to QML as one flat list of tiles. The static builders turn library
 * records into tiles, setTiles swaps them in under a model reset, and data reads them back by
 * role. Cover keys are not stored in the tiles but looked up on request.
 */
#include "velmo/browse/artwork_tile_model.h"

#include "velmo/library/album_derivation.h"

namespace velmo {

ArtworkTileModel::ArtworkTileModel(MacArtworkImageCache &cache, QObject *parent)
    : QAbstractListModel(parent), m_keys(cache)
{ }

void ArtworkTileModel::setTiles(QList<Tile> tiles)
{
    beginResetModel();
    m_tiles = std::move(tiles);
    // Drops the old list's artwork copies before views read the new rows.
    m_keys.clear();
    endResetModel();
}

QList<ArtworkTileModel::Tile> ArtworkTileModel::albumTiles(const QList<MacAlbum> &albums)
{
    QList<Tile> tiles;
    tiles.reserve(albums.size());
    for (const MacAlbum &album : albums)
        tiles.append({album.title, album.key, album.title, album.artworkData()});
    return tiles;
}

QList<ArtworkTileModel::Tile> ArtworkTileModel::trackTiles(const QList<MacTrack> &tracks)
{
    QList<Tile> tiles;
    tiles.reserve(tracks.size());
    for (const MacTrack &track : tracks) {
        const QString &title = AlbumDerivation::effectiveTitle(track);
        const QString &album = AlbumDerivation::effectiveAlbum(track);
        // Album serves as seed and monogram source, so tracks with the same effective album share
        // one placeholder.
        tiles.append({title, album, album, track.artworkData});
    }
    return tiles;
}

int ArtworkTileModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant ArtworkTileModel::data(const QModelIndex &index, int role) const
{
    // Rejects out-of-range rows and other models' indexes, which keeps at() within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tile &tile = m_tiles.at(index.row());
    switch (role) {
    case titleRole:
        return tile.title;
    case seedRole:
        return tile.seed;
    case monogramSourceRole:
        return tile.monogramSource;
    case artworkKeyRole:
        return m_keys.key(tile.artwork);
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtworkTileModel::roleNames() const
{
    return {{titleRole, "title"}, {seedRole, "seed"}, {monogramSourceRole, "monogramSource"},
        {artworkKeyRole, "artworkKey"}};
}

} // namespace velmo
