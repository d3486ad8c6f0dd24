/*
 * Serves a list of albums to QML tiles and marks at most one of them as selected. The rows are
 * replaced whole, while the mark is stored as an album key beside them, so after setAlbums the
 * caller runs setSelection again to have the mark worked out for the new rows.
 */
#include "velmo/browse/album_tiles_model.h"

#include "velmo/browse/library_page_rules.h"

namespace velmo {

AlbumTilesModel::AlbumTilesModel(MacArtworkImageCache *cache, QObject *parent)
    : KeyedRowsModel<MacAlbum>(parent), m_keys(cache ? std::make_unique<ArtworkKeys>(*cache) : nullptr)
{ }

void AlbumTilesModel::setAlbums(QList<MacAlbum> albums)
{
    replaceRows(std::move(albums));
}

void AlbumTilesModel::setSelection(const QSet<QString> &selectedIDs)
{
    QString marked;
    // The first album that matches wins; with no match the key stays empty and any earlier mark is
    // cleared.
    for (const MacAlbum &album : std::as_const(m_rows)) {
        if (LibraryPageRules::albumIsSelected(album, selectedIDs)) {
            marked = album.key;
            break;
        }
    }
    if (marked == m_selectedKey)
        return;
    // The old row is looked up before the key is overwritten. Either row can be -1, when nothing
    // was marked or the album is no longer listed, and is then skipped.
    const int before = rowOf(m_selectedKey);
    m_selectedKey = marked;
    for (const int row : {before, rowOf(marked)}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {selectedRole});
    }
}

// The pointer leads into m_rows, so it holds only until the rows are next replaced.
const MacAlbum *AlbumTilesModel::album(const QString &key) const
{
    const int row = rowOf(key);
    return row >= 0 ? &m_rows[row] : nullptr;
}

QVariant AlbumTilesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const MacAlbum &album = m_rows[index.row()];
    switch (role) {
    case keyRole:
    case seedRole:
        return album.key;
    case titleRole:
    case monogramSourceRole:
        return album.title;
    case artistRole:
        return album.artist;
    case summaryRole:
        return album.summaryText();
    case artworkKeyRole:
        return m_keys ? m_keys->key(album.artworkData()) : QString();
    case selectedRole:
        return !m_selectedKey.isEmpty() && album.key == m_selectedKey;
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumTilesModel::roleNames() const
{
    return {{keyRole, "albumKey"}, {titleRole, "title"}, {artistRole, "artist"}, {summaryRole, "summary"},
        {artworkKeyRole, "artworkKey"}, {seedRole, "seed"}, {monogramSourceRole, "monogramSource"},
        {selectedRole, "selected"}};
}

} // namespace velmo
