#include "velmo/browse/artist_tiles_model.h"

#include "velmo/browse/artist_portrait_store.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/browse/mac_artist_artwork.h"

namespace velmo {

ArtistTilesModel::ArtistTilesModel(MacArtworkImageCache *cache, ArtistPortraitStore *portraits,
    std::function<void(const MacArtistSummary &)> openArtist, QObject *parent)
    : KeyedRowsModel<MacArtistSummary>(parent),
      m_keys(cache ? std::make_unique<ArtworkKeys>(*cache) : nullptr),
      m_portraits(portraits),
      m_openArtist(std::move(openArtist))
{
    if (m_portraits) {
        connect(m_portraits, &ArtistPortraitStore::imagesChanged, this, [this] {
            if (!m_rows.isEmpty())
                Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {artworkKeyRole});
        });
    }
}

void ArtistTilesModel::setArtists(QList<MacArtistSummary> artists)
{
    replaceRows(std::move(artists));
}

void ArtistTilesModel::open(const QString &name)
{
    const int row = rowOf(name);
    if (row < 0 || !m_openArtist)
        return;
    const MacArtistSummary artist = m_rows[row];
    m_openArtist(artist);
}

QVariant ArtistTilesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const MacArtistSummary &artist = m_rows[index.row()];
    switch (role) {
    case nameRole:
        return artist.name;
    case countsRole:
        return LibraryPageRules::artistCountsText(artist);
    case accessibleLabelRole:
        return LibraryPageRules::artistAccessibleLabel(artist);
    case artworkKeyRole: {
        if (!m_keys)
            return QString();
        static const QHash<QString, QByteArray> none;
        return m_keys->key(artistPhotoData(artist, std::nullopt, true, m_portraits ? m_portraits->images() : none));
    }
    case firstAlbumTitleRole:
        return artist.albums.isEmpty() ? QString() : artist.albums.first().title;
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtistTilesModel::roleNames() const
{
    return {{nameRole, "name"}, {countsRole, "counts"}, {accessibleLabelRole, "accessibleLabel"},
        {artworkKeyRole, "artworkKey"}, {firstAlbumTitleRole, "firstAlbumTitle"}};
}

} // namespace velmo
