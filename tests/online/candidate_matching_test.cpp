/*
 * Checks the rules that decide whether a found cover belongs to a wanted album: equality and merge
 * keys, title and artist comparison, scores and sort orders. The functions under test are called
 * directly on strings and candidates, without a server. Tables of cases name the failing row
 * through SCOPED_TRACE or a streamed text, and sorted lists are reduced to years or titles before
 * they are compared. The tests share no state.
 */
#include "velmo/online/candidate_matching.h"

#include <QSet>

#include <algorithm>

using namespace velmo;
using namespace velmo::ArtworkService;

namespace {

// The id and the full-size address both come from the title and the thumbnail is fixed, so two
// calls with equal arguments give candidates equal in all fields, while another letter case in the
// title also changes the id.
ArtworkCandidate candidate(const QString &title, const QString &artist = {}, std::optional<int> year = {})
{
    const QString id = QStringLiteral("https://images.invalid/") + title + QStringLiteral("/600x600bb.jpg");
    return {id, QUrl(QStringLiteral("https://images.invalid/thumb.jpg")), QUrl(id), title, artist, year};
}

QList<std::optional<int>> years(const QList<ArtworkCandidate> &candidates)
{
    QList<std::optional<int>> list;
    for (const ArtworkCandidate &c : candidates)
        list.append(c.year);
    return list;
}

QStringList titles(const QList<ArtworkCandidate> &candidates)
{
    QStringList list;
    for (const ArtworkCandidate &c : candidates)
        list.append(c.title);
    return list;
}

} // namespace

// Equal in all six fields; the year's presence counts; the merge key ignores
// letter case and the images.
TEST(ArtworkCandidateTest, EqualityHashAndMergeKey)
{
    const ArtworkCandidate a = candidate(QStringLiteral("Harbour Road"), QStringLiteral("Lantern Bay"), 1999);
    // This one differs from the first in id, letter case and full address, so the two are unequal
    // although their merge keys agree.
    ArtworkCandidate sameCover = candidate(QStringLiteral("HARBOUR ROAD"), QStringLiteral("lantern bay"), 1999);
    sameCover.fullURL = QUrl(QStringLiteral("https://other.invalid/500.jpg"));
    ArtworkCandidate noYear = a;
    noYear.year.reset();

    EXPECT_EQ(a, candidate(QStringLiteral("Harbour Road"), QStringLiteral("Lantern Bay"), 1999));
    EXPECT_EQ(qHash(a), qHash(candidate(QStringLiteral("Harbour Road"), QStringLiteral("Lantern Bay"), 1999)));
    EXPECT_NE(a, noYear);
    EXPECT_NE(qHash(a), qHash(noYear));
    EXPECT_EQ(noYear, noYear);
    EXPECT_NE(a, sameCover);
    EXPECT_EQ((QSet<ArtworkCandidate> {a, noYear, a}).size(), 2);

    EXPECT_EQ(candidateMergeKey(a), QStringLiteral("lantern bay|harbour road|1999"));
    EXPECT_EQ(candidateMergeKey(sameCover), candidateMergeKey(a));
    // Without a year the key keeps its last bar, so an undated release does not merge with the
    // same album dated 1999.
    EXPECT_EQ(candidateMergeKey(noYear), QStringLiteral("lantern bay|harbour road|"));
}

TEST(CandidateMatching, TitlesMatch)
{
    struct Case {
        QString candidate;
        QString album;
        std::optional<QString> artist;
        bool match;
    };
    // The Harbour and Greatest Hits rows show that a leading article or the artist's name in the
    // title is forgiven when the artist is given, but not without one. A subtitle may fall away,
    // as The Outtakes does, but Live may not. In the last row the ampersand, the abbreviation and
    // the Roman numeral come down to one form.
    const Case cases[] = {
        {QStringLiteral("Harbour Road (Remastered)"), QStringLiteral("Harbour Road"), std::nullopt, true},
        {QStringLiteral("The Harbour"), QStringLiteral("Harbour"), QStringLiteral("Artist B"), true},
        {QStringLiteral("The Harbour"), QStringLiteral("Harbour"), std::nullopt, false},
        {QStringLiteral("Harbour Road: Live"), QStringLiteral("Harbour Road"), QStringLiteral("Artist A"), false},
        {QStringLiteral("Harbour Road: The Outtakes"), QStringLiteral("Harbour Road"), QStringLiteral("Artist A"),
            true},
        {QStringLiteral("Greatest Hits"), QStringLiteral("Lantern Bay Greatest Hits"), QStringLiteral("Lantern Bay"),
            true},
        {QStringLiteral("Greatest Hits"), QStringLiteral("Lantern Bay Greatest Hits"), std::nullopt, false},
        {QStringLiteral("The Best of"), QStringLiteral("The Best of Lantern Bay"), QStringLiteral("Lantern Bay"), true},
        {QStringLiteral("Storytellers"), QStringLiteral("Storytellers Live"), QStringLiteral("Lantern Bay"), true},
        {QStringLiteral("Live In Paris 1975"), QStringLiteral("Paris Live In 1975"), std::nullopt, true},
        {QStringLiteral("Blue Sky"), QStringLiteral("Sky Blue"), std::nullopt, false},
        {QStringLiteral("Rock & Roll Vol. 2"), QStringLiteral("Rock and Roll Volume II"), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.candidate + QStringLiteral(" / ") + c.album).toStdString());
        EXPECT_EQ(titlesMatch(c.candidate, c.album, c.artist), c.match);
    }
}

TEST(CandidateMatching, TitleVariantsAndDistinctMarkers)
{
    const std::optional<QString> artist = QStringLiteral("Artist A");
    // Title and artist are the same here, and the title still stays whole: taking the name out
    // would leave an empty key.
    EXPECT_EQ(titleVariants(QStringLiteral("Lantern Bay"), QStringLiteral("Lantern Bay")),
        QStringList {QStringLiteral("lantern bay")});
    // The order is part of the check: the full key, then without the article, without the
    // subtitle, and without both.
    EXPECT_EQ(titleVariants(QStringLiteral("The Harbour Road: The Outtakes"), artist),
        (QStringList {QStringLiteral("the harbour road the outtakes"), QStringLiteral("harbour road the outtakes"),
            QStringLiteral("the harbour road")})
            + QStringList {QStringLiteral("harbour road")});
    EXPECT_EQ(
        titleVariants(QStringLiteral("Aurora: The Film"), artist), QStringList {QStringLiteral("aurora the film")});
    EXPECT_EQ(
        titleVariants(QStringLiteral("Harbour Road: Live"), artist), QStringList {QStringLiteral("harbour road live")});

    struct Case {
        const char *text;
        bool marker;
    };
    // A bare number is a marker unless it reads as a year: 2, 3000 and 10000 are markers, 1999 and
    // 2019 are not. The escaped row spells 2011 in Arabic-Indic digits and counts as a marker all
    // the same.
    for (const Case &c : {Case {"Live at the Harbour", true}, Case {"The Remixes", true}, Case {"Part 2", true},
             Case {"2", true}, Case {"3000", true}, Case {"10000", true}, Case {"\u0662\u0660\u0661\u0661", true},
             Case {"1999", false}, Case {"2019", false}, Case {"Deluxe", false}, Case {"Anniversary", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hasDistinctMarker(QString::fromUtf8(c.text)), c.marker);
    }
}

TEST(CandidateMatching, LiveTitles)
{
    EXPECT_EQ(liveBaseKey(QStringLiteral("Unplugged (Live) [Explicit]")), liveBaseKey(QStringLiteral("Unplugged")));
    EXPECT_EQ(liveBaseKey(QStringLiteral("Songs (Acoustic)")), QStringLiteral("songs acoustic"));
    EXPECT_EQ(liveBaseKey(QStringLiteral("MTV Unplugged (Live)")), QStringLiteral("unplugged"));

    struct Case {
        QString candidate;
        QString album;
        bool match;
    };
    // The plain title Everglow refuses its live edition, while Unplugged accepts one although it
    // carries no live tag itself. A karaoke version is refused, and an explicit tag makes no
    // difference.
    const Case cases[] = {
        {QStringLiteral("Everglow (Live)"), QStringLiteral("Everglow"), false},
        {QStringLiteral("MTV Unplugged (Live)"), QStringLiteral("Unplugged (Live)"), true},
        {QStringLiteral("Unplugged (Live)"), QStringLiteral("Unplugged"), true},
        {QStringLiteral("Album (Karaoke Version)"), QStringLiteral("Album"), false},
        {QStringLiteral("Everglow (Live) [Explicit]"), QStringLiteral("Everglow (Live)"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.candidate.toStdString());
        EXPECT_EQ(looseLiveMatch(c.candidate, c.album), c.match);
    }
}

TEST(CandidateMatching, ArtistsAndVariousArtists)
{
    struct Case {
        QString candidate;
        QString wanted;
        bool match;
    };
    // Articles, punctuation and the ampersand are forgiven, but names are compared whole, so
    // Lanterns is not Lantern. Two empty names do not match.
    const Case cases[] = {
        {QStringLiteral("The Lanterns"), QStringLiteral("Lanterns"), true},
        {QStringLiteral("Sand, Smoke & Iron"), QStringLiteral("Sand Smoke and Iron"), true},
        {QStringLiteral("AB/CD"), QStringLiteral("ABCD"), true},
        {QStringLiteral("Lanterns"), QStringLiteral("Lantern"), false},
        {QString(), QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.candidate.toStdString());
        EXPECT_EQ(artistsMatch(c.candidate, c.wanted), c.match);
    }
    for (const char *credit : {"Various Artists", "V.A.", "various"})
        EXPECT_TRUE(isVariousArtistsCredit(QString::fromUtf8(credit))) << credit;
    // Vanessa makes sure that a credit merely starting with "va" is not enough.
    for (const char *credit : {"Compilation", "Unknown Artist", "", "Vanessa"})
        EXPECT_FALSE(isVariousArtistsCredit(QString::fromUtf8(credit))) << credit;
}

TEST(CandidateMatching, ScoresAndOrders)
{
    EXPECT_EQ(albumSearchScore(candidate(QStringLiteral("Harbour Road"), QStringLiteral("Lantern Bay")),
                  QStringLiteral("Harbour Road"), QStringLiteral("Lantern Bay")),
        308);
    EXPECT_EQ(albumSearchScore(candidate(QStringLiteral("Unplugged (Live)"), QStringLiteral("Someone")),
                  QStringLiteral("Unplugged"), QStringLiteral("Lantern Bay")),
        150 + 4);
    EXPECT_EQ(yearDistance(1990, 1994), 4);
    EXPECT_EQ(yearDistance(std::nullopt, 1994), 10000);

    const QList<ArtworkCandidate> byYear {candidate(QStringLiteral("A"), {}, 1995),
        candidate(QStringLiteral("B"), {}, std::nullopt), candidate(QStringLiteral("C"), {}, 1993)};
    // For 1994, both 1995 and 1993 are one year off, so the stable sort keeps their given order
    // and the undated one goes last. A wanted year of 0 counts as none: taken literally, it would
    // put 1993 before 1995.
    for (const std::optional<int> wanted : {std::optional<int>(1994), std::optional<int>(0), std::optional<int>()}) {
        QList<ArtworkCandidate> sorted = byYear;
        std::stable_sort(sorted.begin(), sorted.end(), [wanted](const ArtworkCandidate &a, const ArtworkCandidate &b) {
            return yearProximityOrder(a, b, wanted);
        });
        EXPECT_EQ(
            years(sorted), wanted == 1994 ? (QList<std::optional<int>> {1995, 1993, std::nullopt}) : years(byYear));
    }

    const QString album = QStringLiteral("Everglow (Mono)");
    EXPECT_EQ(titleQualifierScore(QStringLiteral("Everglow (Mono)"), album), 10);
    EXPECT_EQ(titleQualifierScore(QStringLiteral("Everglow"), album), 0);
    EXPECT_EQ(titleQualifierScore(QStringLiteral("Everglow (Stereo)"), album), -1);
    // The wanted year below is 1969, which the plain title hits exactly, yet the Mono edition of
    // 2001 comes first: the qualifier decides before the year. Stereo, scored -1, ends behind the
    // plain title's 0 although it is only one year off.
    QList<ArtworkCandidate> qualifiers {candidate(QStringLiteral("Everglow (Stereo)"), {}, 1970),
        candidate(QStringLiteral("Everglow"), {}, 1969), candidate(QStringLiteral("Everglow (Mono)"), {}, 2001)};
    std::stable_sort(
        qualifiers.begin(), qualifiers.end(), [&album](const ArtworkCandidate &a, const ArtworkCandidate &b) {
            return qualifierThenYearOrder(a, b, album, 1969);
        });
    EXPECT_EQ(titles(qualifiers),
        (QStringList {
            QStringLiteral("Everglow (Mono)"), QStringLiteral("Everglow"), QStringLiteral("Everglow (Stereo)")}));
}
