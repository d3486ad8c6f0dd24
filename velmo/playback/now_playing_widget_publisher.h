#pragma once

#include "velmo/library/mac_track.h"

#include <optional>

namespace velmo {

// Hands the current track and play state to the now-playing widget's
// snapshot. This one writes nothing: the widget writer takes its place once
// it exists.
class NowPlayingWidgetPublisher {
public:
    virtual ~NowPlayingWidgetPublisher() = default;

    virtual void publishNowPlayingWidget(const std::optional<MacTrack> &track, bool isPlaying)
    {
        (void)track;
        (void)isPlaying;
    }
};

} // namespace velmo
