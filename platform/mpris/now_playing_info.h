#pragma once

#include "platform/mpris/now_playing_artwork.h"

#include <QString>

#include <optional>

namespace velmo {

// The system's Now Playing entry: every field may be absent, and an update of
// the timing alone leaves the others as they were.
struct NowPlayingInfo {
    // Names the item the entry shows; position changes for another item are
    // ignored.
    std::optional<QString> trackIdentifier;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> albumTitle;
    std::optional<double> playbackDuration; // [s]
    // True at the moment the entry was set [s].
    std::optional<double> elapsedPlaybackTime;
    // 1 while playing, 0 while paused.
    std::optional<double> playbackRate;
    std::optional<NowPlayingArtwork> artwork;

    friend bool operator==(const NowPlayingInfo &, const NowPlayingInfo &) = default;
};

} // namespace velmo
