/*
 * Serves artists to QML tiles and passes clicks, menu requests and portrait lookups on by artist
 * name. A lookup returns nothing to the tile: the store publishes an image, its signal makes the
 * model announce the artwork role for all rows, and the views then read a new artwork key.
 */
#include "velmo/browse/artist_tiles_model.h"

#include "platform/online_features.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/browse/mac_artist_artwork.h"

namespace velmo {

ArtistTilesModel::ArtistTilesModel(MacArtworkImageCache *cache, ArtistPortraitStore *portraits,
    std::function<void(const MacArtistSummary &)> openArtist, QObject *parent)
    : KeyedRowsModel<MacArtistSummary>(parent),
      m_keys(cache ? std::make_unique<ArtworkKeys>(*cache) : nullptr),
      m_openArtist(std::move(openArtist))
{
    // Without an online switch portraitsOnline is false, so lookups stay offline until
    // setPortraits is called with one.
    setPortraits(portraits, nullptr);
}

void ArtistTilesModel::setPortraits(ArtistPortraitStore *portraits, OnlineFeatures *online)
{
    // The old links go first; otherwise a replaced store or switch would keep notifying the tiles.
    disconnect(m_portraitsChanged);
    disconnect(m_onlineChanged);
    m_portraits = portraits;
    m_online = online;
    if (m_portraits) {
        m_portraitsChanged = connect(m_portraits, &ArtistPortraitStore::imagesChanged, this, [this] {
            // The signal does not say whose portrait changed, so the whole range is announced. An
            // empty model has no last row to name.
            if (!m_rows.isEmpty())
                Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {artworkKeyRole});
        });
    }
    if (m_online)
        m_onlineChanged
            = connect(m_online, &OnlineFeatures::enabledChanged, this, &ArtistTilesModel::portraitsOnlineChanged);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {artworkKeyRole});
    Q_EMIT portraitsOnlineChanged();
}

bool ArtistTilesModel::portraitsOnline() const
{
    return m_online && m_online->enabled();
}

void ArtistTilesModel::loadPortrait(const QString &name)
{
    if (!m_portraits || rowOf(name) < 0)
        return;
    // The store publishes what it finds; the tiles follow.
    QCoro::Task<> load = m_portraits->loadLocalPortrait(name, portraitsOnline());
    // Dropping a QCoro task does not cancel it: an unfinished lookup runs on and reports through
    // imagesChanged.
    Q_UNUSED(load);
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
    // A copy, so the artist stays valid if the callback replaces the rows.
    const MacArtistSummary artist = m_rows[row];
    m_openArtist(artist);
}

bool ArtistTilesModel::openMenu(const QString &name)
{
    const int row = rowOf(name);
    return row >= 0 && m_menu.open(m_rows[row]);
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
        // With a static empty map both branches of the conditional are references, so the store's
        // map is not copied for each tile.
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
