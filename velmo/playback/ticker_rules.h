#pragma once

#include <QtGlobal>

#include <optional>

namespace velmo {

// The progress ticker's decisions, as pure functions over values.
namespace player_rules {

// A play counts once half of it was heard, but never later than this [s].
inline constexpr double kLongestCountThreshold = 30.0;
// The ticker saves the session once per this much of the position [s].
inline constexpr qint64 kSessionPersistInterval = 5;
// A gapless hand-over is prepared once less than this is left [s].
inline constexpr double kGaplessLeadTime = 12.0;

// How much of a track must be heard before its play counts [s]; none for a
// duration that is 0, negative or not finite.
std::optional<double> playCountThreshold(double duration);

// The five-second bucket of a position: whole seconds, integer-divided.
qint64 sessionPersistBucket(double elapsed);

// What the player knows when it considers the hand-over to the next track.
struct TransitionState {
    bool isPlaying = false;
    // A hand-over was already prepared or tried for this track.
    bool attempted = false;
    bool sleepAtEndOfTrack = false;
    bool hasNextTrack = false;
    bool crossfadeEnabled = false;
    double crossfadeDuration = 6; // as set [s]
    bool engineCrossfading = false;
    bool gaplessEnabled = true;
};

enum class Transition { none, crossfade, gapless };

// Which hand-over to start with `remaining` seconds left: a crossfade once
// no more than its length (3 … 12 s, 6 s when not finite) is left, else,
// with crossfade off, a gapless one in the last 12 s; at most one attempt per
// track, none after the track's end or with "End of Track" chosen.
Transition transitionFor(double remaining, const TransitionState &state);

} // namespace player_rules

} // namespace velmo
