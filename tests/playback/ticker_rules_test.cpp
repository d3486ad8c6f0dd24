// When a play counts, when the ticker saves the session, and which hand-over
// to the next track starts when.
#include "velmo/playback/ticker_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmo;
namespace rules = velmo::player_rules;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(TickerRules, APlayCountsAtHalfTheTrackButNoLaterThanThirtySeconds)
{
    // Zero, negative, NaN and infinite durations have no threshold at all, rather than one of 0 or
    // 30. The 59 s row shows half still winning just below 60 s, where the cap takes over.
    const std::pair<double, std::optional<double>> cases[] = {
        {40, 20}, // half
        {600, 30}, // the cap
        {60, 30}, // both at once
        {59, 29.5},
        {1, 0.5},
        {0, std::nullopt},
        {-10, std::nullopt},
        {kNaN, std::nullopt},
        {kInfinity, std::nullopt},
    };
    // Exact comparison of doubles works here because halving these values loses no precision.
    for (const auto &[duration, expected] : cases)
        EXPECT_EQ(rules::playCountThreshold(duration), expected) << duration;
}

TEST(TickerRules, TheSessionBucketIsTheWholeSecondsOverFive)
{
    // Fractions are cut off, not rounded: 4.999 stays in bucket 0, and 599.7 gives 599 / 5 = 119.
    // A time too large for an integer is held at the qint32 maximum, so 1e300 gives 2147483647 / 5
    // = 429496729.
    const std::pair<double, qint64> cases[] = {
        {0, 0}, {4.999, 0}, {5, 1}, {9.99, 1}, {10, 2}, {599.7, 119},
        {1e300, std::numeric_limits<qint32>::max() / 5}, // far past any track, still a bucket
    };
    for (const auto &[elapsed, expected] : cases)
        EXPECT_EQ(rules::sessionPersistBucket(elapsed), expected) << elapsed;
}

TEST(TickerRules, TheHandOverStartsWhenTheTimeLeftCallsForIt)
{
    using rules::Transition;
    // Rows fill these fields by position, so their order matters. The ones after expected have
    // defaults and can be left off, but reaching a later one means spelling out those before it:
    // "paused" writes false, false, true, false.
    struct Case {
        const char *name;
        double remaining;
        bool crossfade;
        double fade;
        bool gapless;
        Transition expected;
        // Changes to the state otherwise playing, unattempted, with a next track.
        bool attempted = false;
        bool sleepAtEnd = false;
        bool hasNext = true;
        bool playing = true;
        bool engineFading = false;
    };
    // The fade length is held between 3 and 12 s, so 20 acts as 12: nothing at 12.1 s left, a
    // crossfade at 12.0. A fade starts at exactly its length, while gapless needs less than 12 s
    // and more than 0. Rows that expect none because of a flag use 5 s left, where a hand-over
    // would otherwise start.
    const Case cases[] = {
        {"fade: more than its length left", 6.01, true, 6, true, Transition::none},
        {"fade: exactly its length left", 6.0, true, 6, true, Transition::crossfade},
        {"fade: less left", 0.2, true, 6, false, Transition::crossfade},
        {"fade: 2 s acts as 3 s", 3.1, true, 2, true, Transition::none},
        {"fade: 2 s acts as 3 s, inside", 3.0, true, 2, true, Transition::crossfade},
        {"fade: 20 s acts as 12 s", 12.1, true, 20, true, Transition::none},
        {"fade: 20 s acts as 12 s, inside", 12.0, true, 20, true, Transition::crossfade},
        {"fade: not a number acts as 6 s", 6.1, true, kNaN, true, Transition::none},
        {"fade: not a number acts as 6 s, inside", 6.0, true, kNaN, true, Transition::crossfade},
        {"fade on never prepares gapless", 11, true, 6, true, Transition::none},
        {"fade: the engine still fades", 5, true, 6, true, Transition::none, false, false, true, true, true},
        {"gapless: 12 s left is not yet", 12.0, false, 6, true, Transition::none},
        {"gapless: under 12 s", 11.99, false, 6, true, Transition::gapless},
        {"gapless: last instant", 0.01, false, 6, true, Transition::gapless},
        {"both off", 1, false, 6, false, Transition::none},
        {"already attempted", 5, false, 6, true, Transition::none, true},
        {"End of Track", 5, true, 6, true, Transition::none, false, true},
        {"no next track", 5, true, 6, true, Transition::none, false, false, false},
        {"paused", 5, true, 6, true, Transition::none, false, false, true, false},
        {"at the end", 0, false, 6, true, Transition::none},
        {"past the end", -1, true, 6, true, Transition::none},
        {"time left not a number", kNaN, true, 6, true, Transition::none},
    };
    // Each row gets a fresh state, so no flag carries over, and a failed row is reported by name
    // while the rest still run.
    for (const Case &c : cases) {
        rules::TransitionState state;
        state.isPlaying = c.playing;
        state.attempted = c.attempted;
        state.sleepAtEndOfTrack = c.sleepAtEnd;
        state.hasNextTrack = c.hasNext;
        state.crossfadeEnabled = c.crossfade;
        state.crossfadeDuration = c.fade;
        state.engineCrossfading = c.engineFading;
        state.gaplessEnabled = c.gapless;
        EXPECT_EQ(rules::transitionFor(c.remaining, state), c.expected) << c.name;
    }
}
