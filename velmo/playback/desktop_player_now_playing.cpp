/*
 * Carries the player's state to the Now Playing entry and the widget. The constructor ties two
 * player signals to two paths: one builds the entry from the current track, the other changes only
 * the timing and rate of the entry already there. Both read the player at the time of the signal
 * and keep no copy, so the player's fields must be set before it emits.
 */
#include "velmo/playback/desktop_player_now_playing.h"

namespace velmo {

DesktopPlayerNowPlaying::DesktopPlayerNowPlaying(
    DesktopPlayer &player, NowPlayingInfoCenter &center, NowPlayingWidgetPublisher &widget, QObject *parent)
    : QObject(parent), m_player(player), m_center(center), m_widget(widget)
{
    connect(&m_player, &DesktopPlayer::nowPlayingInfoUpdated, this, &DesktopPlayerNowPlaying::updateNowPlayingInfo);
    connect(
        &m_player, &DesktopPlayer::nowPlayingStateRefreshed, this, &DesktopPlayerNowPlaying::refreshNowPlayingState);
}

NowPlayingPlaybackState DesktopPlayerNowPlaying::playingOrPaused() const
{
    return m_player.isPlaying() ? NowPlayingPlaybackState::playing : NowPlayingPlaybackState::paused;
}

void DesktopPlayerNowPlaying::updateNowPlayingInfo()
{
    const std::optional<MacTrack> &track = m_player.currentTrack();
    if (!track) {
        // Entry, state and widget are cleared together, so no part goes on showing the old track.
        m_center.setNowPlayingInfo(std::nullopt);
        m_center.setPlaybackState(NowPlayingPlaybackState::stopped);
        m_widget.publishNowPlayingWidget(std::nullopt, false);
        return;
    }
    const VelmoTransferContract::TrackDescriptor shown = track->effectiveDescriptor();
    NowPlayingInfo info;
    info.trackIdentifier = track->libraryID;
    info.title = shown.title;
    info.artist = shown.artist;
    info.albumTitle = shown.album;
    info.playbackDuration = m_player.duration();
    info.elapsedPlaybackTime = m_player.elapsed();
    // The rate agrees with the play state below: 1.0 while playing, 0.0 while paused.
    info.playbackRate = m_player.isPlaying() ? 1.0 : 0.0;
    // Read anew at every full update: an edited cover shows at once.
    if (track->artworkData)
        info.artwork = NowPlayingArtwork::fromImageData(track->artworkData->bytes());
    m_center.setNowPlayingInfo(std::move(info));
    m_center.setPlaybackState(playingOrPaused());
    m_widget.publishNowPlayingWidget(track, m_player.isPlaying());
}

void DesktopPlayerNowPlaying::refreshNowPlayingState()
{
    // Starts from a copy of the present entry, so the title and artwork stay without the cover
    // being decoded again.
    NowPlayingInfo info = m_center.nowPlayingInfo().value_or(NowPlayingInfo {});
    info.playbackDuration = m_player.duration();
    info.elapsedPlaybackTime = m_player.elapsed();
    info.playbackRate = m_player.isPlaying() ? 1.0 : 0.0;
    m_center.setNowPlayingInfo(std::move(info));
    m_center.setPlaybackState(playingOrPaused());
    m_widget.publishNowPlayingWidget(m_player.currentTrack(), m_player.isPlaying());
}

} // namespace velmo
