/*
 * Keeps the card's texts and its times apart, each with its own signal sent only on a change, so
 * progress alone doesn't announce new texts.
 */
#include "velmo_mac_direct/playerviews/now_playing_share_card.h"

namespace velmo {

void NowPlayingShareCard::setTexts(Texts texts)
{
    if (texts == m_texts)
        return;
    m_texts = std::move(texts);
    Q_EMIT cardChanged();
}

void NowPlayingShareCard::setTimes(double elapsed, double duration)
{
    if (elapsed == m_elapsed && duration == m_duration)
        return;
    m_elapsed = elapsed;
    m_duration = duration;
    Q_EMIT timesChanged();
}

} // namespace velmo
