/*
 * Caches the card's texts, cover and times, and packs them into one value on request. The two
 * setters drop equal input, then send a signal for the single properties and dataChanged for the
 * packed card.
 */
#include "velmo/playerviews/now_playing_share_card.h"

namespace velmo {

QVariant NowPlayingShareCard::data() const
{
    MacNowPlayingShareCardData card;
    card.title = m_texts.title;
    card.artist = m_texts.artist;
    card.quality = m_texts.quality;
    card.elapsed = m_elapsed;
    card.duration = m_duration;
    card.artwork = m_artwork;
    card.accent = m_texts.accent;
    card.kind = MacNowPlayingShareCardData::Kind::nowPlaying;
    return QVariant::fromValue(card);
}

void NowPlayingShareCard::setTexts(Texts texts, const std::function<std::optional<QImage>()> &artwork)
{
    if (texts == m_texts)
        return;
    // Decoding the cover once per track, not per tick.
    if (texts.artworkKey != m_texts.artworkKey || !m_artwork)
        m_artwork = artwork();
    // Replaced only now, because the artwork key comparison above needs the old texts.
    m_texts = std::move(texts);
    Q_EMIT cardChanged();
    Q_EMIT dataChanged();
}

void NowPlayingShareCard::setTimes(double elapsed, double duration)
{
    // Both times must match to be skipped; a tick that moves only elapsed still announces.
    if (elapsed == m_elapsed && duration == m_duration)
        return;
    m_elapsed = elapsed;
    m_duration = duration;
    Q_EMIT timesChanged();
    Q_EMIT dataChanged();
}

} // namespace velmo
