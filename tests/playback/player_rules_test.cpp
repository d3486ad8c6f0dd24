// The player's pure decisions, the built-in presets and the shuffle.
#include "velmo/playback/mac_eq_preset.h"
#include "velmo/playback/player_rules.h"
#include "velmo/playback/uniform_shuffle.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <deque>
#include <map>

using namespace velmo;
namespace rules = velmo::player_rules;

namespace {

// Entries named by their libraryID only: "A B C".
QList<MacTrack> entries(const QString &ids)
{
    QList<MacTrack> result;
    // Empty parts are skipped, so "" gives an empty list and not one track with an empty ID; the
    // insertion case with no tracks relies on that.
    for (const QString &id : ids.split(' ', Qt::SkipEmptyParts)) {
        MacTrack track;
        track.libraryID = id;
        result.append(track);
    }
    return result;
}

// The inverse of entries(), so an expected queue can be written and compared as one string.
QString text(const QList<MacTrack> &tracks)
{
    return rules::libraryIDs(tracks).join(' ');
}

// "(nothing)" keeps an absent result apart from an empty list, which would print as "".
QString text(const std::optional<QList<MacTrack>> &tracks)
{
    return tracks ? text(*tracks) : QStringLiteral("(nothing)");
}

} // namespace

TEST(PlayerRules, MovesInTheQueue)
{
    struct Case {
        const char *queue;
        QSet<qsizetype> offsets;
        // Counted as a gap in the queue before the entries are taken out: moving B and C of A B C
        // D E to 4 puts them in front of E, giving A D B C E.
        qsizetype destination;
        qsizetype current;
        const char *expected;
    };
    // A destination past either end is pulled back to it (99 to the end, -4 to the start). Offsets
    // are stricter: one outside the queue, an empty set or the current entry refuses the whole
    // move. A move that changes nothing, {1, 2} to 2, still returns the queue.
    const Case cases[] = {
        {"A B C D E", {1, 2}, 4, 0, "A D B C E"},
        {"A B C D E", {4}, 0, 0, "E A B C D"},
        {"A B C D E", {1, 3}, 5, 0, "A C E B D"},
        {"A B C D E", {1}, 99, 0, "A C D E B"},
        {"A B C D E", {3}, -4, 0, "D A B C E"},
        {"A B C D E", {1, 2}, 2, 0, "A B C D E"},
        {"A B C D E", {0, 2}, 4, 0, "(nothing)"}, // holds the current entry
        {"A B C D E", {2, 5}, 0, 0, "(nothing)"},
        {"A B C D E", {-1}, 0, 0, "(nothing)"},
        {"A B C D E", {}, 0, 0, "(nothing)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(rules::movingOffsets(entries(c.queue), c.offsets, c.destination, c.current)), c.expected)
            << c.queue << " → " << c.destination;
}

TEST(PlayerRules, RemovalsFromTheQueue)
{
    // Unlike a move, a removal skips the offsets it can't use and goes on: 1 is the current entry,
    // 4 and -2 lie outside, so just A and D go. With no usable offset left there is no result at
    // all.
    EXPECT_EQ(text(rules::removingOffsets(entries("A B C D"), {0, 1, 3, 4, -2}, 1)), "B C");
    EXPECT_EQ(text(rules::removingOffsets(entries("A B C D"), {1, 8}, 1)), "(nothing)");
    EXPECT_EQ(text(rules::removingOffsets(entries("A B C D"), {}, 1)), "(nothing)");
}

TEST(PlayerRules, InsertionsAfterTheCurrentEntry)
{
    struct Case {
        const char *queue;
        const char *current;
        const char *tracks;
        const char *expected;
    };
    // An inserted track leaves its old place, so D behind B turns A B C D into A B D C. The
    // current track is the exception: its entries stay and one more is added. When its ID occurs
    // twice, the insertion goes behind the first of them.
    const Case cases[] = {
        {"A B C D", "B", "D", "A B D C"},
        {"A B C D", "C", "A", "B C A D"},
        {"A B C D", "B", "B", "A B B C D"},
        {"A B C B D", "B", "X B", "A B X B C B D"}, // every entry of the current track stays
        {"A B C D", "D", "X Y", "A B C D X Y"},
        {"A B C D", "B", "", "A B C D"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(rules::insertingAfterCurrent(entries(c.queue), c.current, entries(c.tracks))), c.expected)
            << c.queue << " + " << c.tracks;
}

TEST(PlayerRules, WhatFollowsTheCurrentEntry)
{
    using Mode = DesktopRepeatMode;
    struct Case {
        qsizetype count;
        std::optional<qsizetype> current;
        Mode mode;
        std::optional<qsizetype> expected;
    };
    // Repeat one returns the current index itself, and repeat all wraps from the last entry to 0,
    // which for a single entry is the same entry again. Without a current index there is no next
    // one in either mode.
    const Case cases[] = {
        {3, 0, Mode::off, 1},
        {3, 2, Mode::off, std::nullopt},
        {3, 2, Mode::all, 0},
        {3, 2, Mode::one, 2},
        {3, 0, Mode::one, 0},
        {3, std::nullopt, Mode::one, std::nullopt},
        {3, std::nullopt, Mode::all, std::nullopt},
        {1, 0, Mode::all, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rules::nextIndex(c.count, c.current, c.mode), c.expected)
            << c.count << " " << c.current.value_or(-1) << " " << toText(c.mode).toStdString();
}

TEST(PlayerRules, UniqueByLibraryIDKeepsTheFirstOfEach)
{
    QList<MacTrack> tracks = entries("A B A C B");
    // Just the first A gets a title; had the later A been kept, the title would come out empty
    // while the IDs still read A B C.
    tracks[0].descriptor.title = QStringLiteral("first A");
    const QList<MacTrack> unique = rules::uniqueByLibraryID(tracks);
    EXPECT_EQ(text(unique), "A B C");
    EXPECT_EQ(unique[0].descriptor.title, QStringLiteral("first A"));
}

TEST(PlayerRules, WhichTrackARestoredOrSyncedQueueMakesCurrent)
{
    const QStringList saved {"A", "B", "C", "D"};
    struct Case {
        const char *library;
        const char *current;
        const char *expected; // "" for none
    };
    // When the saved current track is gone, the entries after it are tried first, then those
    // before it, nearest first: for C in A B C D, a library of A B gives B and not A.
    const Case cases[] = {
        {"A B C D", "C", "C"},
        {"A B D", "C", "D"},
        {"A B", "C", "B"},
        {"B", "X", "B"}, // not in the queue: searched from its start
        {"X", "C", ""},
    };
    for (const Case &c : cases) {
        const auto lookup = rules::trackLookup(entries(c.library));
        EXPECT_EQ(rules::restoredCurrentID(saved, c.current, lookup).value_or(QString()), c.expected) << c.library;
    }

    // The library took the current track (position 2 of A B C D).
    const QList<MacTrack> old = entries("A B C D");
    // The same search with the current track given by position. The result is read without a check
    // for absence, so each library here keeps at least one entry of the old queue.
    const std::pair<const char *, const char *> removals[] = {{"A B D", "D"}, {"A B", "B"}, {"D", "D"}, {"A", "A"}};
    for (const auto &[library, expected] : removals) {
        const auto lookup = rules::trackLookup(entries(library));
        EXPECT_EQ(
            rules::replacementAfterRemoval(old, 2, lookup, rules::currentEntries(old, lookup)).libraryID, expected)
            << library;
    }
}

TEST(PlayerRules, PositionsWithinATrack)
{
    const double nan = std::nan("");
    // A position close to the end starts the track over: 197 of 200 is kept while 198.5 becomes 0.
    // Negative, NaN or too large values, and a duration of 0, give 0 as well.
    const std::tuple<double, double, double> restores[]
        = {{30, 200, 30}, {198.5, 200, 0}, {197, 200, 197}, {-4, 200, 0}, {nan, 200, 0}, {500, 200, 0}, {5, 0, 0}};
    for (const auto &[elapsed, duration, expected] : restores)
        EXPECT_EQ(rules::restoredPosition(elapsed, duration), expected) << elapsed << " of " << duration;

    // A seek past the end stops at the duration, where a restored position would go back to 0.
    const std::tuple<double, double, double> seeks[] = {{500, 200, 200}, {nan, 200, 0}, {-1, 200, 0}, {50, 200, 50}};
    for (const auto &[requested, duration, expected] : seeks)
        EXPECT_EQ(rules::seekTarget(requested, duration), expected) << requested;

    for (double bad : {-5.0, nan, double(INFINITY)})
        EXPECT_EQ(rules::loadStartTime(bad), 0);
    EXPECT_EQ(rules::loadStartTime(12.5), 12.5);
}

TEST(PlayerRules, EqualizerValues)
{
    // A list that does not hold ten gains is replaced as a whole by ten zeros, not cut or padded.
    EXPECT_EQ(rules::equalizerSetting(QList<float>(11, 3)), QList<float>(10, 0.0f));
    // Gains are limited to -12 to 12, and a NaN band becomes 0 without touching its neighbours.
    EXPECT_EQ(
        rules::equalizerSetting({15, -15, NAN, 1, 2, 3, 4, 5, 6, 7}), QList<float>({12, -12, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rules::volumeSetting(1.5), 1.0);
    EXPECT_EQ(rules::volumeSetting(-1), 0.0);
    // NaN gives full volume, not silence.
    EXPECT_EQ(rules::volumeSetting(NAN), 1.0);

    // Taken by position: index 4 must stay Rock, which the test of the built-in presets pins down.
    const QList<float> rock = MacEQPreset::builtInPresets()[4].gains;
    // The first two bands take the bass gain itself and the third a smaller share, 6 for 10; the
    // other seven keep Rock's values.
    EXPECT_EQ(rules::withBass(rock, 10), QList<float>({10, 10, 6, -1, -1, 0, 2, 3, 4, 4}));
    EXPECT_EQ(rules::withTreble(rock, 5), QList<float>({4, 3, 1, -1, -1, 0, 2, 3, 5, 5}));
    EXPECT_EQ(rules::withBass({}, NAN), QList<float>(10, 0.0f));
    EXPECT_EQ(rules::bass(rules::withBass(rock, 10)), 10);
    EXPECT_EQ(rules::treble({}), 0);
    EXPECT_EQ(rules::withBandGain(rock, 9, 15)->last(), 12);
    // A list of the wrong length is made flat before the band is set, so the 1 and 2 are lost.
    EXPECT_EQ(rules::withBandGain({1, 2}, 3, 5), QList<float>({0, 0, 0, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(rules::withBandGain(rock, 10, 1));
    EXPECT_FALSE(rules::withBandGain(rock, -1, 1));
}

TEST(PlayerRules, BuiltInPresets)
{
    const QList<MacEQPreset> expected {
        {"Flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Bass Boost", {6, 5, 4, 2, 0, 0, 0, 0, 0, 0}},
        {"Treble", {0, 0, 0, 0, 0, 1, 2, 4, 5, 6}},
        {"Vocal", {-2, -1, 0, 2, 4, 4, 3, 1, 0, -1}},
        {"Rock", {4, 3, 1, -1, -1, 0, 2, 3, 4, 4}},
        {"Warm", {3, 2, 1, 1, 0, -1, -1, -1, 0, 1}},
    };
    EXPECT_EQ(MacEQPreset::builtInPresets(), expected);
    // Equal addresses show that the list is one shared object and not built anew for each call.
    EXPECT_EQ(&MacEQPreset::builtInPresets(), &MacEQPreset::builtInPresets());
}

// Words whose low half falls in the biased range are drawn again.
TEST(UniformShuffle, BiasedDrawsAreRejected)
{
    std::deque<quint64> words {0, 1ull << 63, 5};
    const RandomWords source = [&] {
        const quint64 word = words.front();
        words.pop_front();
        return word;
    };
    // For a bound of 3, 2^64 mod 3 = 1: a word whose product has a low half of
    // 0 is refused; 2^63 · 3 has the high half 1.
    EXPECT_EQ(uniformBelow(3, source), 1u);
    // One word left of three: the 0 was refused and 2^63 gave the result.
    EXPECT_EQ(words.size(), 1u);
    EXPECT_EQ(uniformBelow(1, source), 0u);
}

// Every permutation of four entries comes out about equally often (a
// chi-squared bound that a fair shuffle exceeds with odds of about 10^-9,
// while swapping with any position instead of a later one exceeds it always).
TEST(UniformShuffle, EveryPermutationIsEquallyLikely)
{
    const QList<MacTrack> tracks = entries("A B C D");
    std::map<QString, int> seen;
    constexpr int kDraws = 48000;
    for (int i = 0; i < kDraws; ++i)
        ++seen[text(uniformShuffle(tracks))];
    // An order that never came up has no entry in the map and would be left out of the sum below,
    // so all 24 must be present first.
    ASSERT_EQ(seen.size(), 24u);
    // 48000 / 24 = 2000 draws for each order; a count of 2100 would add 100² / 2000 = 5 to the
    // sum.
    const double expected = kDraws / 24.0;
    double chiSquared = 0;
    for (const auto &[order, count] : seen)
        chiSquared += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquared, 90.0);

    EXPECT_EQ(text(uniformShuffle(entries("A"))), "A");
    EXPECT_TRUE(uniformShuffle(QList<MacTrack>()).isEmpty());
}
