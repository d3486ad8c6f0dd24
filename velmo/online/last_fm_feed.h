#pragma once

#include "velmo/library/track.h"

namespace velmo {

// What the player tells the Last.fm scrobbler, on the main thread.
class LastFMFeed {
public:
    virtual ~LastFMFeed() = default;

    // A track became the current one (a load, a gapless advance or a crossfade).
    virtual void trackStarted(const Track &track, bool online) = 0;
    // A progress tick while playing; `duration` in seconds.
    virtual void tick(const Track &track, bool online, double duration) = 0;
};

} // namespace velmo
