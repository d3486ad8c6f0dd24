/*
 * Holds the entry and the playback state, and signals when a value differs from the one held.
 */
#include "platform/mpris/now_playing_info_center.h"

namespace velmo {

NowPlayingInfoCenter::NowPlayingInfoCenter(Clock clock, QObject *parent)
    : QObject(parent),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_infoSetAt(m_clock())
{ }

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info)
{
    // Taken before the comparison: setting an equal entry again restarts its timing without a
    // signal.
    m_infoSetAt = m_clock();
    if (info == m_nowPlayingInfo)
        return;
    m_nowPlayingInfo = std::move(info);
    Q_EMIT nowPlayingInfoChanged();
}

void NowPlayingInfoCenter::setPlaybackState(NowPlayingPlaybackState state)
{
    if (state == m_playbackState)
        return;
    m_playbackState = state;
    Q_EMIT playbackStateChanged();
}

} // namespace velmo
