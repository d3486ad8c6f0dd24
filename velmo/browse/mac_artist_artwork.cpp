/*
 * Chooses an artist's picture and publishes its cache key, starting a portrait load when one may
 * be needed. Setting an artist stores the inputs, recomputes the key, then considers a load.
 * Portraits that arrive later come back through the store's signal into the same recomputation, so
 * the view listens to one signal only.
 */
#include "velmo/browse/mac_artist_artwork.h"

#include "platform/online_features.h"
#include "velmo/artists/artist_portrait_store.h"

namespace velmo {

std::optional<ArtworkData> artistPhotoData(const MacArtistSummary &artist,
    const std::optional<QByteArray> &suppliedPhotoData, bool loadsRemotePhoto,
    const QHash<QString, QByteArray> &portraits)
{
    // A supplied photo wins even when its bytes are empty: only an absent optional falls through.
    if (suppliedPhotoData)
        return suppliedPhotoData;
    if (loadsRemotePhoto) {
        const auto portrait = portraits.constFind(ArtistPortraitStore::localKey(artist.name));
        if (portrait != portraits.cend())
            return *portrait;
    }
    return albumArtworks(artist.albums);
}

MacArtistArtwork::MacArtistArtwork(
    MacArtworkImageCache &cache, ArtistPortraitStore &portraits, OnlineFeatures &online, QObject *parent)
    : QObject(parent), m_keys(cache), m_portraits(portraits), m_online(online)
{
    connect(&m_portraits, &ArtistPortraitStore::imagesChanged, this, &MacArtistArtwork::update);
    connect(&m_online, &OnlineFeatures::enabledChanged, this, &MacArtistArtwork::loadIfNeeded);
}

void MacArtistArtwork::setArtist(
    const MacArtistSummary &artist, std::optional<QByteArray> suppliedPhotoData, bool loadsRemotePhoto)
{
    const bool renamed = artist.name != m_artist.name;
    m_artist = artist;
    m_suppliedPhotoData = std::move(suppliedPhotoData);
    m_loadsRemotePhoto = loadsRemotePhoto;
    m_keys.clear();
    update();
    // The name shares the artwork key's signal, and two artists may have the same key, so a rename
    // needs its own emission.
    if (renamed)
        Q_EMIT changed();
    loadIfNeeded();
}

QString MacArtistArtwork::loadKey() const
{
    const size_t photoHash = m_suppliedPhotoData ? qHash(*m_suppliedPhotoData) : 0;
    return QStringLiteral("%1|%2|%3|%4")
        .arg(m_artist.name, QString::number(photoHash), m_loadsRemotePhoto ? u"true" : u"false",
            m_online.enabled() ? u"true" : u"false");
}

void MacArtistArtwork::update()
{
    const QString key
        = m_keys.key(artistPhotoData(m_artist, m_suppliedPhotoData, m_loadsRemotePhoto, m_portraits.images()));
    if (key == m_artworkKey)
        return;
    m_artworkKey = key;
    Q_EMIT changed();
}

void MacArtistArtwork::loadIfNeeded()
{
    const QString key = loadKey();
    if (key == m_loadedKey)
        return;
    // Recorded before the early return and whatever the load brings: the same inputs do not ask
    // again. Switching online features changes the key, so that does lead to another attempt.
    m_loadedKey = key;
    if (!m_loadsRemotePhoto || m_suppliedPhotoData)
        return;
    // The store publishes what it finds; `update` follows.
    QCoro::Task<> load = m_portraits.loadLocalPortrait(m_artist.name, m_online.enabled());
    Q_UNUSED(load);
}

} // namespace velmo
