#pragma once

#include "velmo_mac_direct/library/track.h"

namespace velmo {

// The Last.fm scrobbler, as far as the player feeds it. Until scrobbling
// exists it takes what it is given and does nothing.
class LastFMScrobbler {
public:
    virtual ~LastFMScrobbler() = default;

    // A track started (a load, a gapless advance or a crossfade).
    virtual void trackStarted(const Track &track, bool online)
    {
        Q_UNUSED(track);
        Q_UNUSED(online);
    }
    // A progress tick while playing; `duration` in seconds.
    virtual void tick(const Track &track, bool online, double duration)
    {
        Q_UNUSED(track);
        Q_UNUSED(online);
        Q_UNUSED(duration);
    }
};

} // namespace velmo
