/*
 * Turns plain numbers and flags into the ticker's decisions and keeps no state, so the caller must
 * remember the last bucket and whether a hand-over was tried.
 */
#include "velmo/playback/ticker_rules.h"

#include "velmo/playback/engine_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmo::player_rules {

std::optional<double> playCountThreshold(double duration)
{
    if (!std::isfinite(duration) || duration <= 0)
        return std::nullopt;
    // A 40 s track counts after 20 s; from 60 s on the answer stays at 30 s.
    return std::min(duration * 0.5, kLongestCountThreshold);
}

qint64 sessionPersistBucket(double elapsed)
{
    // Positions far past any track's length still give a bucket.
    const double seconds = std::clamp(std::trunc(elapsed), 0.0, double(std::numeric_limits<qint32>::max()));
    return qint64(seconds) / kSessionPersistInterval;
}

Transition transitionFor(double remaining, const TransitionState &state)
{
    // `!(remaining > 0)` also rejects NaN, which `remaining <= 0` would let through.
    if (!state.isPlaying || state.attempted || state.sleepAtEndOfTrack || !(remaining > 0) || !state.hasNextTrack)
        return Transition::none;
    // This branch always returns, so with crossfade on a gapless hand-over is never the fallback.
    if (state.crossfadeEnabled) {
        const double length = engine_rules::crossfadeSetting(state.crossfadeDuration);
        if (remaining > length || state.engineCrossfading)
            return Transition::none;
        return Transition::crossfade;
    }
    if (!state.gaplessEnabled || !(remaining < kGaplessLeadTime))
        return Transition::none;
    return Transition::gapless;
}

} // namespace velmo::player_rules
