// How auto-follow ranks the library against the track that just ended.
#include "velmo/playback/auto_follow_rules.h"

#include <gtest/gtest.h>

using namespace velmo;
namespace rules = velmo::player_rules;

namespace {

// Checks the score of a single candidate and the ranked candidate list on small hand-built
// libraries, with no player or engine involved. Tracks come from song, which uses the ID as title
// when none is given, and results are compared as IDs joined by spaces, so an expectation fixes
// the order as well as the content. The seed S plays the part of the track that just ended, while
// graph and sonic answers go in as a plain function and a list or table of ranks.
MacTrack song(const QString &id, const QString &artist, const QString &album, const QString &title = QString())
{
    MacTrack track;
    track.libraryID = id;
    track.descriptor.artist = artist;
    track.descriptor.album = album;
    track.descriptor.title = title.isEmpty() ? id : title;
    return track;
}

QString ids(const QList<MacTrack> &tracks)
{
    QStringList result;
    for (const MacTrack &track : tracks)
        result << track.libraryID;
    return result.join(' ');
}

QSet<QString> idSet(const QString &text)
{
    const QStringList list = text.split(' ', Qt::SkipEmptyParts);
    // Because empty parts are skipped, the text "" gives an empty set and not a set holding one
    // empty ID.
    return {list.cbegin(), list.cend()};
}

const rules::ArtistAffinity kNoGraph = [](const QString &, const MacTrack &) { return 0.0f; };

// The seed: "Seed" by Ann on "One".
const MacTrack kSeed = song("S", "Ann", "One", "Seed");

} // namespace

TEST(AutoFollowRules, TheScoreAddsItsTerms)
{
    MacTrack edited = song("E", "Zed", "Other");
    edited.metadataOverride = MacTrack::MetadataOverride {"Edited", "ann", "ONE", {}, {}};
    // The affinity is asked with the candidate's artist and the seed; the check inside fails the
    // test if another track is handed over as the seed.
    const rules::ArtistAffinity graph = [](const QString &artist, const MacTrack &seed) {
        EXPECT_EQ(seed.libraryID, "S");
        return artist == QStringLiteral("Kin") ? 0.5f : 0.0f;
    };
    const rules::SonicRanks ranks {{"N0", 0}, {"N49", 49}, {"N70", 70}, {"E", 10}};
    struct Case {
        MacTrack candidate;
        double expected;
    };
    // Same artist gives 80 and same album 35, together 115. A sonic rank gives 60 minus the rank,
    // so rank 49 leaves 11, and rank 70 would give -10 but counts as 0. The edited track has rank
    // 10, hence the 50 on top of 115.
    const Case cases[] = {
        {song("A", "Ann", "One"), 115}, {song("B", "ANN", "Two"), 80}, // case does not count
        {song("C", "Bob", "one"), 35}, {song("D", "Bob", "Two"), 0}, {song("K", "Kin", "Two"), 50}, // 100 × affinity
        {song("N0", "Bob", "Two"), 60}, // the nearest neighbour
        {song("N49", "Bob", "Two"), 11}, // the fiftieth
        {song("N70", "Bob", "Two"), 0}, // never below 0
        {edited, 115 + 50}, // the user's edit is what counts
        {song("Café", "Ann\u0301", "One"), 35}, // an accent is not a case
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(rules::autoFollowScore(c.candidate, kSeed, graph, ranks), c.expected)
            << c.candidate.libraryID.toStdString();
    }
}

// Without graph and sonic answers the tiers are 115, 80, 35 and 0; within a
// tier the artist, album and title key decides.
TEST(AutoFollowRules, WithoutGraphOrSonicTheTiersFollowArtistAndAlbum)
{
    // The library is deliberately out of order, so keeping the input order would fail. In the 80
    // tier the album decides, Alpha before Two; in the 115 tier artist and album are equal and the
    // title decides, Earlier before Later.
    const QList<MacTrack> library {
        song("rest2", "Zoe", "Zeta", "b"),
        song("album2", "Cid", "one", "x"),
        song("artist1", "ann", "Two", "t"),
        song("same1", "Ann", "One", "Later"),
        kSeed,
        song("rest1", "Bea", "Beta", "a"),
        song("album1", "Bob", "One", "y"),
        song("same0", "Ann", "One", "Earlier"),
        song("artist0", "Ann", "Alpha", "t"),
    };
    EXPECT_EQ(ids(rules::autoFollowCandidates(kSeed, library, {}, {}, kNoGraph)),
        "same0 same1 artist0 artist1 album1 album2 rest1 rest2");
}

TEST(AutoFollowRules, GraphAndSonicAnswersLiftTheirTracks)
{
    const QList<MacTrack> library {
        song("plain", "Zoe", "Zeta"),
        song("album", "Bob", "One"), // 35
        song("similarArtist", "Kin", "Two"), // 100 × 0.9 = 90
        song("artist", "Ann", "Two"), // 80 + 100 × 1 (the graph knows its own artist)
        song("second", "Xia", "Two"), // 58
        song("nearest", "Yan", "Two"), // 59
        kSeed,
    };
    const rules::ArtistAffinity graph = [](const QString &artist, const MacTrack &) {
        if (artist == QStringLiteral("Ann"))
            return 1.0f;
        return artist == QStringLiteral("Kin") ? 0.9f : 0.0f;
    };
    // The seed is its own nearest neighbour and still never comes back; the
    // ranks count its place.
    const QStringList sonic {"S", "nearest", "second"};
    // With the seed holding rank 0, nearest gets 60 - 1 = 59 and second 60 - 2 = 58, both ahead of
    // the 35 for a shared album.
    EXPECT_EQ(ids(rules::autoFollowCandidates(kSeed, library, {}, sonic, graph)),
        "artist similarArtist nearest second album plain");
}

TEST(AutoFollowRules, RecentEntriesStayOutUnlessNothingElseIsLeft)
{
    const QList<MacTrack> library {kSeed, song("A", "Ann", "One"), song("B", "Bob", "Two"), song("C", "Cid", "Two")};
    struct Case {
        const char *name;
        QList<MacTrack> library;
        const char *recent;
        const char *expected;
    };
    // Recent tracks return only when leaving them out would empty the list. The seed is not part
    // of that fallback: a library holding nothing else gives an empty result, whether or not the
    // seed is recent.
    const Case cases[] = {
        {"recent ones left out", library, "A S", "B C"},
        {"every other track recent: all of them come back", library, "A B C", "A B C"},
        {"only the seed", {kSeed}, "", ""},
        {"the seed, recent", {kSeed}, "S", ""},
        {"empty library", {}, "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(rules::autoFollowCandidates(kSeed, c.library, idSet(c.recent), {}, kNoGraph)), c.expected)
            << c.name;
}
