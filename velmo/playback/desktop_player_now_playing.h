#pragma once

#include "platform/mpris/now_playing_info_center.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/now_playing_widget_publisher.h"

#include <QObject>

namespace velmo {

// Keeps the system's Now Playing entry and the now-playing widget in step
// with the player: a full update when the player names a new item, a refresh
// of the timing and play state when it asks for one.
class DesktopPlayerNowPlaying : public QObject {
    Q_OBJECT

public:
    // All three must outlive this object.
    DesktopPlayerNowPlaying(DesktopPlayer &player, NowPlayingInfoCenter &center, NowPlayingWidgetPublisher &widget,
        QObject *parent = nullptr);

    // Replaces the whole entry: the track's texts as the user sees them, its
    // timing and rate, and its artwork when that is an image; cleared, and
    // stopped, without a current track.
    void updateNowPlayingInfo();
    // Sets the length, the position and the rate in the entry there is (or
    // an empty one) and the play state, never stopped.
    void refreshNowPlayingState();

private:
    NowPlayingPlaybackState playingOrPaused() const;

    DesktopPlayer &m_player;
    NowPlayingInfoCenter &m_center;
    NowPlayingWidgetPublisher &m_widget;
};

} // namespace velmo
