/*
 * Turns an artist ID and an artwork string into the address of a picture that a view can show.
 * Each setter drops an unchanged value, then runs loadIfNeeded before it emits changed; that step
 * asks the store for the picture unless the last load had the same ID and address. The store's
 * imagesChanged is passed on as changed, which makes the views read source again.
 */
#include "velmo/artists/apple_music_artist_portrait.h"

#include "velmo/artists/artist_portrait_image_provider.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/musicservice/apple_music_values.h"

namespace velmo {

QUrl AppleMusicArtistPortrait::artworkAddress(const QString &artwork)
{
    if (artwork.isEmpty())
        return {};
    return AppleMusic::Artwork {artwork}.url(kArtworkPixels, kArtworkPixels);
}

QString AppleMusicArtistPortrait::loadKey(const QString &artistId, const QUrl &address)
{
    return artistId + QLatin1Char('|') + address.toString(QUrl::FullyEncoded);
}

QString AppleMusicArtistPortrait::placeholderFont(double size)
{
    return size > 80 ? QStringLiteral("largeTitle") : QStringLiteral("title3");
}

QObject *AppleMusicArtistPortrait::portraits() const
{
    return m_portraits;
}

void AppleMusicArtistPortrait::setPortraits(QObject *portraits)
{
    // An object of another type casts to null and so counts as having no store.
    auto *store = qobject_cast<ArtistPortraitStore *>(portraits);
    if (m_portraits == store)
        return;
    // Cut before the pointer moves on, or the old store's pictures would still be announced here.
    disconnect(m_imagesChanged);
    m_portraits = store;
    if (store)
        m_imagesChanged = connect(store, &ArtistPortraitStore::imagesChanged, this, &AppleMusicArtistPortrait::changed);
    // Another store: the picture is asked of it too.
    m_loadedKey.clear();
    loadIfNeeded();
    Q_EMIT changed();
}

void AppleMusicArtistPortrait::setArtistId(const QString &artistId)
{
    if (m_artistId == artistId)
        return;
    m_artistId = artistId;
    loadIfNeeded();
    Q_EMIT changed();
}

void AppleMusicArtistPortrait::setArtwork(const QString &artwork)
{
    if (m_artwork == artwork)
        return;
    m_artwork = artwork;
    loadIfNeeded();
    Q_EMIT changed();
}

QUrl AppleMusicArtistPortrait::source() const
{
    if (!m_portraits || m_artistId.isEmpty())
        return {};
    const QString key = ArtistPortraitStore::appleMusicKey(m_artistId);
    if (!m_portraits->images().contains(key))
        return {};
    return ArtistPortraitImageProvider::source(key);
}

void AppleMusicArtistPortrait::loadIfNeeded()
{
    if (!m_portraits || m_artistId.isEmpty())
        return;
    const QUrl address = artworkAddress(m_artwork);
    const QString key = loadKey(m_artistId, address);
    if (key == m_loadedKey)
        return;
    // Kept however the load ends: the same ID and address are not asked for again until another
    // key or another store comes between.
    m_loadedKey = key;
    // Runs on by itself: the store publishes the picture, which every view
    // of the artist reads.
    QCoro::Task<> loading = m_portraits->loadAppleMusicPortrait(m_artistId, address);
    Q_UNUSED(loading);
}

} // namespace velmo
