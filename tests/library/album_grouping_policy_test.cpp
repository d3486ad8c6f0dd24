/*
 * Checks which tracks a grouping policy counts as part of a compilation, how it normalizes text
 * and how it derives cover keys. The compilation cases start from a three-track base list, alter
 * copies of it through a callback and compare the returned ids with an expected set, in both list
 * orders. A further test repeats this with string ids and another album mixed in. The cover key
 * test passes one cache through successive calls, so its size checks depend on the order of those
 * calls.
 */
#include "velmo/library/album_grouping_policy.h"

#include "velmo/library/content_hash.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmo;

namespace {

using Policy = VelmoAlbumGroupingPolicy;
using Candidate = Policy::Candidate<int>;

// As long as a SHA-256 digest in hex, so it has the shape of a real cover key without any image
// being hashed.
const QString kCover = QString(64, QLatin1Char('c'));

// An empty title becomes "Song" plus the number, so two candidates with the same number and artist
// can stand for copies of one song: id 4 with number 2 gets "Song 2", just like track 2. Passing a
// title makes them differ at the same position.
Candidate candidate(int id, const QString &artist, qint64 number, const QString &albumArtist = QString(),
    const QString &title = QString())
{
    Candidate c;
    c.id = id;
    c.album = QStringLiteral("Summer Hits");
    c.artist = artist;
    c.albumArtist = albumArtist;
    c.title = title.isEmpty() ? QStringLiteral("Song %1").arg(number) : title;
    c.number = number;
    c.cover = kCover;
    return c;
}

// Summer Hits: three tracks by three artists, one cover, no album artists.
QList<Candidate> summerHits()
{
    return {candidate(1, QStringLiteral("Ana"), 1), candidate(2, QStringLiteral("Ben"), 2),
        candidate(3, QStringLiteral("Cleo"), 3)};
}

// The list is taken by value, so the callback edits a copy and the caller's list stays as it was.
template<typename Change> QList<Candidate> changed(QList<Candidate> list, Change change)
{
    for (Candidate &c : list)
        change(c);
    return list;
}

struct PolicyCase {
    const char *name;
    QList<Candidate> candidates;
    QSet<int> compilation;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in failure
    // messages instead of the raw contents.
    friend void PrintTo(const PolicyCase &c, std::ostream *out) { *out << c.name; }
};

class CompilationTest : public testing::TestWithParam<PolicyCase> { };

TEST_P(CompilationTest, FindsTheTracksOfCompilations)
{
    QList<Candidate> candidates = GetParam().candidates;
    EXPECT_EQ(Policy::compilationIDs(candidates), GetParam().compilation);
    // The decision does not depend on the order of the candidates.
    std::reverse(candidates.begin(), candidates.end());
    EXPECT_EQ(Policy::compilationIDs(candidates), GetParam().compilation);
}

const QSet<int> kAll {1, 2, 3};

// Results are all or nothing: a case expects either every id in its list or an empty set. Counting
// goes by position, so tracks 1 and 2 plus a copy of track 2 are three candidates but two
// positions, and yield nothing.
INSTANTIATE_TEST_SUITE_P(Cases, CompilationTest,
    testing::Values(PolicyCase {"three artists, empty album artists", summerHits(), kAll},
        PolicyCase {"one album artist value on every track",
            changed(summerHits(), [](Candidate &c) { c.albumArtist = QStringLiteral("Various Artists"); }), {}},
        PolicyCase {"album artist equal to each track's artist",
            changed(summerHits(), [](Candidate &c) { c.albumArtist = c.artist; }), kAll},
        PolicyCase {"only two tracks", summerHits().mid(0, 2), {}},
        PolicyCase {"two share an artist",
            changed(summerHits(),
                [](Candidate &c) {
                    // Leaves two distinct artists, Ana and Cleo, over three positions, which still
                    // qualifies.
                    if (c.id == 2)
                        c.artist = QStringLiteral("Ana");
                }),
            kAll},
        PolicyCase {"a track without a number",
            changed(summerHits(),
                [](Candidate &c) {
                    // Zero stands for a missing number, and one such track empties the result for
                    // the other two as well.
                    if (c.id == 3)
                        c.number = 0;
                }),
            {}},
        PolicyCase {"an unknown artist, however written",
            changed(summerHits(),
                [](Candidate &c) {
                    // Matches the placeholder only after trimming, lowercasing and removing the
                    // accent.
                    if (c.id == 2)
                        c.artist = QStringLiteral("  UNKNOWN ártist \n");
                }),
            {}},
        PolicyCase {"an unknown album",
            changed(summerHits(), [](Candidate &c) { c.album = QStringLiteral(" Unknown Album"); }), {}},
        PolicyCase {"a blank album", changed(summerHits(), [](Candidate &c) { c.album = QStringLiteral("  "); }), {}},
        PolicyCase {"album titles folded together",
            changed(summerHits(),
                [](Candidate &c) {
                    // Folds to "summer hits" like the others. Compared raw, the titles would split
                    // the release into two tracks and one, and nothing would qualify.
                    if (c.id == 2)
                        c.album = QStringLiteral(" SÜMMER hits");
                }),
            kAll},
        PolicyCase {"a track without artwork",
            changed(summerHits(),
                [](Candidate &c) {
                    if (c.id == 3)
                        c.cover.reset();
                }),
            {}},
        PolicyCase {"different covers are different releases",
            changed(summerHits(),
                [](Candidate &c) {
                    // Splits the tracks two to one by cover, so neither part reaches three
                    // positions despite the shared title.
                    if (c.id == 3)
                        c.cover = QString(64, QLatin1Char('d'));
                }),
            {}},
        PolicyCase {"disc 0 and disc 1 are one disc: a conflict",
            summerHits() << candidate(4, QStringLiteral("Dana"), 1, QString(), QStringLiteral("Other")), {}},
        PolicyCase {"disc 0 and disc 1 are one disc: a copy",
            changed(summerHits(), [](Candidate &c) { c.disc = c.id == 1 ? 0 : 1; })
                << candidate(4, QStringLiteral("Ana"), 1),
            {1, 2, 3, 4}},
        PolicyCase {
            "two copies count as one position", summerHits().mid(0, 2) << candidate(4, QStringLiteral("Ben"), 2), {}},
        PolicyCase {
            "copies of a qualifying release", summerHits() << candidate(4, QStringLiteral("Ben"), 2), {1, 2, 3, 4}},
        PolicyCase {"disc 2 track 1 is its own position",
            changed(summerHits(),
                [](Candidate &c) {
                    // Track 3 now has the same number as track 1. Counted by number alone there
                    // would be two positions, too few to qualify.
                    if (c.id == 3) {
                        c.disc = 2;
                        c.number = 1;
                    }
                }),
            kAll}),
    [](const testing::TestParamInfo<PolicyCase> &info) {
        QString name = QString::fromUtf8(info.param.name);
        // GoogleTest allows no spaces or punctuation in these names, so each run of them becomes
        // one underscore: "only two tracks" turns into "only_two_tracks". Names must still differ
        // after this replacement.
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });

TEST(AlbumGroupingPolicyTest, CompilationsAreFoundAmongOtherReleases)
{
    QList<Policy::Candidate<QString>> candidates;
    for (const Candidate &c : summerHits()) {
        Policy::Candidate<QString> named;
        // Copies the tag part that candidates share whatever their id type; the id lies outside it
        // and is set separately.
        static_cast<Policy::Tags &>(named) = c;
        named.id = QStringLiteral("hit-%1").arg(c.id);
        candidates.append(named);
    }
    // A band's own album beside it, same cover bytes but another title.
    Policy::Candidate<QString> own = candidates.first();
    own.id = QStringLiteral("own");
    own.album = QStringLiteral("Winter");
    candidates.append(own);
    EXPECT_EQ(Policy::compilationIDs(candidates),
        (QSet<QString> {QStringLiteral("hit-1"), QStringLiteral("hit-2"), QStringLiteral("hit-3")}));
    EXPECT_TRUE(Policy::compilationIDs(QList<Policy::Candidate<QString>>()).isEmpty());
}

TEST(AlbumGroupingPolicyTest, NormalizationTrimsAndFoldsInPosixRules)
{
    EXPECT_EQ(Policy::normalized(QStringLiteral(" \tBeyoncé\n")), QStringLiteral("beyonce"));
    // Here the accent is a separate combining character after the "e", so folding has to drop it
    // in that form as well as in the single-character "é" above.
    EXPECT_EQ(Policy::normalized(QStringLiteral("Beyonce\u0301")), Policy::normalized(QStringLiteral("BEYONCE")));
    // Turkish casing rules would turn "I" into a dotless letter; the plain "i" pins a result that
    // does not follow the locale.
    EXPECT_EQ(Policy::normalized(QStringLiteral("ISTANBUL")), QStringLiteral("istanbul"));
    EXPECT_EQ(Policy::normalized(QStringLiteral("  ")), QString());
}

TEST(AlbumGroupingPolicyTest, CoverKeysAreHashedOncePerDistinctBytes)
{
    Policy::CoverCache cache;
    const QByteArray bytes("cover bytes");
    // Equal bytes in a buffer of their own: found by content.
    const QByteArray copy(bytes.constData(), bytes.size());
    const auto first = Policy::coverKey(bytes, cache);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, sha256HexOfData(bytes));
    EXPECT_TRUE(isValidContentHash(*first));
    // The copy owns a separate buffer, so a cache that recognized covers by address would add a
    // second entry and fail the size check below.
    EXPECT_EQ(Policy::coverKey(copy, cache), first);
    EXPECT_EQ(Policy::coverKey(bytes, cache), first);
    EXPECT_EQ(cache.size(), 1);

    // Same size, other bytes: another key.
    const auto other = Policy::coverKey(QByteArray("COVER BYTES"), cache);
    EXPECT_NE(other, first);
    EXPECT_EQ(cache.size(), 2);

    // Empty bytes and an absent cover both give no key, and neither adds a cache entry, so the
    // size stays at 2.
    EXPECT_FALSE(Policy::coverKey(QByteArray(), cache));
    EXPECT_FALSE(Policy::coverKey(std::nullopt, cache));
    EXPECT_EQ(cache.size(), 2);
}

} // namespace
