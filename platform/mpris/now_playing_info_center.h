#pragma once

#include "platform/mpris/now_playing_info.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace velmo {

enum class NowPlayingPlaybackState { unknown = 0, playing = 1, paused = 2, stopped = 3 };

// What the system shows as playing: one entry and a playback state, written
// by the player on the main thread and published by the media-control
// service.
class NowPlayingInfoCenter : public QObject {
    Q_OBJECT

public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // `clock` tells when an entry is set; the steady clock by default.
    explicit NowPlayingInfoCenter(Clock clock = {}, QObject *parent = nullptr);

    const std::optional<NowPlayingInfo> &nowPlayingInfo() const { return m_nowPlayingInfo; }
    // Replaces the entry as a whole; none clears it.
    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);
    // When the entry was last set, changed or not: its elapsed time held then.
    TimePoint infoSetAt() const { return m_infoSetAt; }

    NowPlayingPlaybackState playbackState() const { return m_playbackState; }
    void setPlaybackState(NowPlayingPlaybackState state);

    TimePoint now() const { return m_clock(); }

Q_SIGNALS:
    void nowPlayingInfoChanged();
    void playbackStateChanged();

private:
    Clock m_clock;
    std::optional<NowPlayingInfo> m_nowPlayingInfo;
    TimePoint m_infoSetAt;
    NowPlayingPlaybackState m_playbackState = NowPlayingPlaybackState::unknown;
};

} // namespace velmo
