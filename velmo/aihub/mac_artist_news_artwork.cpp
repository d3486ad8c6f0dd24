/*
 * Finds the picture for one news item and publishes it as a key into the artwork cache. Changes of
 * source or item and the end of QML construction all lead to `restart`, which compares artwork
 * keys, cancels a lookup that is no longer wanted and starts the `load` coroutine. That coroutine
 * tries its places in turn and writes back through the two setters, provided the view still exists
 * and still wants the same key.
 */
#include "velmo/aihub/mac_artist_news_artwork.h"

#include "platform/online_features.h"
#include "velmo/aihub/mac_news_headline_artwork_loader.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/library/mac_library.h"

namespace velmo {

MacArtistNewsArtwork::MacArtistNewsArtwork(QObject *parent) : QObject(parent)
{ }

MacArtistNewsArtwork::~MacArtistNewsArtwork()
{
    if (m_lookup)
        m_lookup->cancel();
}

void MacArtistNewsArtwork::setSource(MacArtistNewsArtworkSource *source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    // Forgetting the key keeps `restart` from taking an unchanged item as already looked up, so
    // the new source is asked too.
    m_key.clear();
    restart();
}

QVariant MacArtistNewsArtwork::item() const
{
    return m_item ? QVariant::fromValue(*m_item) : QVariant();
}

void MacArtistNewsArtwork::setItem(const QVariant &item)
{
    std::optional<AIService::ArtistNews> news;
    // A variant that holds no news item leaves `news` empty, which clears the picture.
    if (item.canConvert<AIService::ArtistNews>())
        news = item.value<AIService::ArtistNews>();
    if (news == m_item)
        return;
    m_item = std::move(news);
    Q_EMIT itemChanged();
    restart();
}

void MacArtistNewsArtwork::componentComplete()
{
    m_complete = true;
    restart();
}

void MacArtistNewsArtwork::restart()
{
    // Between `classBegin` and `componentComplete` QML sets source and item one by one; waiting
    // for both avoids a lookup on half the properties. The flag starts true, so objects made in
    // C++ need neither call.
    if (!m_complete)
        return;
    const QString key = m_item ? MacNewsHeadlineArtworkLoader::artworkKey(*m_item) : QString();
    // `m_lookup` stays set after its lookup has ended, so an item with the same key keeps its
    // picture. With an item but no lookup, as when the source was missing, the same key still goes
    // on.
    if (key == m_key && (m_lookup || !m_item))
        return;
    if (m_lookup)
        m_lookup->cancel();
    m_lookup.reset();
    m_key = key;
    setImageKey({});
    setSettled(!m_item || !m_source);
    if (!m_item || !m_source)
        return;
    m_lookup.emplace();
    // The coroutine can outlive this call and this object, so it takes copies and a guarded
    // pointer instead of using `this`.
    QCoro::Task<> loading = load(this, m_source->services(), *m_item, key, m_lookup->token());
    Q_UNUSED(loading);
}

void MacArtistNewsArtwork::setSettled(bool settled)
{
    if (settled == m_settled)
        return;
    m_settled = settled;
    Q_EMIT settledChanged();
}

void MacArtistNewsArtwork::setImageKey(const QString &key)
{
    if (key == m_imageKey)
        return;
    m_imageKey = key;
    Q_EMIT imageKeyChanged();
}

QCoro::Task<> MacArtistNewsArtwork::load(QPointer<MacArtistNewsArtwork> self,
    MacArtistNewsArtworkSource::Services services, AIService::ArtistNews item, QString key, CancellationToken cancel)
{
    // Whether a result may still be shown: the view lives, its lookup was not
    // cancelled and its item still has the same key.
    const auto current = [&] { return self && !cancel.isCancelled() && self->m_key == key; };
    const auto apply = [&](const std::optional<QByteArray> &bytes) {
        if (!bytes || bytes->isEmpty() || !current())
            return false;
        // The key goes first, so whoever reacts to `settledChanged` already reads the new picture.
        self->setImageKey(services.artworkCache.remember(ArtworkData(*bytes)));
        self->setSettled(true);
        return true;
    };
    if (services.online.enabled()) {
        QCoro::Task<std::optional<QByteArray>> headline = services.headlines.artwork(item, cancel);
        if (apply(co_await headline))
            co_return;
    }
    // A lookup no longer wanted starts no download.
    if (!current())
        co_return;
    QCoro::Task<std::optional<QByteArray>> photo = services.notes.photo(item.artist, services.online.enabled(), true);
    if (apply(co_await photo))
        co_return;
    if (!current())
        co_return;
    QString albumKey;
    for (const MacAlbum &album : services.library.albums()) {
        // The first album by the artist decides: if it has no cover, later ones are not tried and
        // the key stays empty.
        if (album.artist.compare(item.artist, Qt::CaseInsensitive) != 0)
            continue;
        if (const std::optional<ArtworkData> artwork = album.artworkData(); artwork && !artwork->isEmpty())
            albumKey = services.artworkCache.remember(*artwork);
        break;
    }
    self->setImageKey(albumKey);
    self->setSettled(true);
}

} // namespace velmo
