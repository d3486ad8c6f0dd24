/*
 * Checks how video candidates are read from the raw bytes of a results page and how one of them is
 * chosen for an artist. Small helpers build page fragments and candidates, and tables of named
 * cases feed them to the discovery functions. The tests follow the data: objects are cut out of
 * the page, their texts and thumbnails are read, the result is scored against the artist's name,
 * and the best one is picked. The last test covers the name folding and word splitting underneath.
 * The functions are called without a network or shared state, so the tests do not depend on their
 * order.
 */
#include "velmo/artists/artist_video_discovery.h"

#include <gtest/gtest.h>

using namespace velmo;
namespace Discovery = velmo::ArtistVideoDiscovery;

namespace {

// Produces only the marker and what follows it, with no enclosing object. The fragment is not a
// JSON document by itself, which suits a scanner that looks for the marker in bytes.
QByteArray renderer(const QByteArray &object)
{
    return QByteArrayLiteral("\"videoRenderer\":") + object;
}

// The id and the extra fields are pasted in unescaped, so a case can contain broken or unusual
// JSON. The comma is added only when there are extra fields, since a trailing one would make the
// object invalid.
QByteArray video(const QByteArray &id, const QByteArray &rest = {})
{
    return renderer("{\"videoId\":\"" + id + "\"" + (rest.isEmpty() ? QByteArray() : "," + rest) + "}");
}

QStringList ids(const QList<ArtistVideoCandidate> &candidates)
{
    QStringList list;
    for (const ArtistVideoCandidate &candidate : candidates)
        list.append(candidate.videoID);
    return list;
}

// The default id has eleven characters because scoring refuses other lengths; the score table has
// a row with ten.
ArtistVideoCandidate candidate(const QString &title, const QString &byline, const QString &id = "AAAAAAAAAAA")
{
    return {id, title, byline, {}};
}

const QString kNovaLane = QStringLiteral("Nova Lane");

} // namespace

// The page is read as bytes: what follows the marker decides whether an
// object is taken, and objects end where their braces match outside strings.
TEST(ArtistVideoDiscovery, ScanOfThePage)
{
    QByteArray thirty;
    QStringList firstSixteen;
    for (int i = 0; i < 30; ++i) {
        // Ten thousand million plus i has eleven digits, so these ids pass the length check. They
        // are quoted by the helper and so count as text.
        const QByteArray id = QByteArray::number(10'000'000'000LL + i);
        thirty += video(id) + ",";
        if (i < 16)
            firstSixteen.append(QString::fromLatin1(id));
    }
    // A good object placed behind a doubtful one. Finding it shows that the scan goes on after a
    // refusal and did not swallow the rest of the page.
    const QByteArray after = video("BBBBBBBBBBB");
    struct Case {
        const char *name;
        QByteArray page;
        int limit;
        QStringList expected;
    };
    // Only spaces may stand between marker and brace. In the row with two backslashes the second
    // is itself escaped, so the next quote ends the string and the brace after it counts; reading
    // it as an escaped quote would run on into the next object. A field of the wrong type drops
    // the whole candidate, while null is treated as absent. The id length is counted in visible
    // characters: ten A and an e with a combining accent are twelve UTF-16 units but eleven
    // characters.
    const Case cases[] = {
        {"a limit of 0", video("AAAAAAAAAAA"), 0, {}},
        {"a limit below 0", video("AAAAAAAAAAA"), -3, {}},
        {"spaces after the marker", renderer("   {\"videoId\":\"AAAAAAAAAAA\"}"), 16, {"AAAAAAAAAAA"}},
        {"a tab after the marker", renderer("\t{\"videoId\":\"AAAAAAAAAAA\"}") + after, 16, {"BBBBBBBBBBB"}},
        {"a newline after the marker", renderer("\n{\"videoId\":\"AAAAAAAAAAA\"}") + after, 16, {"BBBBBBBBBBB"}},
        {"a list after the marker", renderer("[{\"videoId\":\"AAAAAAAAAAA\"}]") + after, 16, {"BBBBBBBBBBB"}},
        {"only spaces to the end", renderer("   "), 16, {}},
        {"a brace inside a string", video("AAAAAAAAAAA", "\"x\":\"} {\"") + after, 16, {"AAAAAAAAAAA", "BBBBBBBBBBB"}},
        {"an escaped quote", video("AAAAAAAAAAA", R"("x":"say \"}\" ")") + after, 16, {"AAAAAAAAAAA", "BBBBBBBBBBB"}},
        {"a string ending in two backslashes", video("AAAAAAAAAAA", R"("x":"end \\")") + after, 16,
            {"AAAAAAAAAAA", "BBBBBBBBBBB"}},
        {"an object cut off by the end", after + renderer("{\"videoId\":\"AAAAAAAAAAA\""), 16, {"BBBBBBBBBBB"}},
        {"no videoId", renderer("{\"title\":{\"simpleText\":\"x\"}}") + after, 16, {"BBBBBBBBBBB"}},
        {"a videoId of 10", video("AAAAAAAAAA") + after, 16, {"BBBBBBBBBBB"}},
        {"a videoId of 12", video("AAAAAAAAAAAA") + after, 16, {"BBBBBBBBBBB"}},
        {"a videoId as a number", renderer("{\"videoId\":12345678901}") + after, 16, {"BBBBBBBBBBB"}},
        {"a width given as text",
            video("AAAAAAAAAAA", R"("thumbnail":{"thumbnails":[{"url":"https://i.test/a.jpg","width":"480"}]})")
                + after,
            16, {"BBBBBBBBBBB"}},
        {"a title of the wrong type", video("AAAAAAAAAAA", "\"title\":\"Song\"") + after, 16, {"BBBBBBBBBBB"}},
        {"a run that is no object", video("AAAAAAAAAAA", "\"title\":{\"runs\":[\"Song\"]}") + after, 16,
            {"BBBBBBBBBBB"}},
        {"null fields are absent", video("AAAAAAAAAAA", "\"title\":null,\"thumbnail\":{\"thumbnails\":null}"), 16,
            {"AAAAAAAAAAA"}},
        {"not JSON inside the braces", renderer("{videoId:AAAAAAAAAAA}") + after, 16, {"BBBBBBBBBBB"}},
        {"eleven clusters of twelve code units", video("AAAAAAAAAAe\xcc\x81"), 16, {"AAAAAAAAAAe\u0301"}},
        {"a repeated id", video("AAAAAAAAAAA") + after + video("AAAAAAAAAAA"), 16, {"AAAAAAAAAAA", "BBBBBBBBBBB"}},
        {"16 of 30", thirty, 16, firstSixteen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole list, so order, duplicates and the limit are checked together.
        EXPECT_EQ(ids(Discovery::candidates(c.page, c.limit)), c.expected);
    }
}

TEST(ArtistVideoDiscovery, RepeatedIdKeepsTheFirstObject)
{
    const QByteArray page = video("AAAAAAAAAAA", R"("title":{"simpleText":"First"})")
        + video("AAAAAAAAAAA", R"("title":{"simpleText":"Second"})");
    const QList<ArtistVideoCandidate> found = Discovery::candidates(page, 16);
    // Stops the test here if the count is wrong, because the next line reads the first element.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].title, "First");
}

// Titles and bylines from their text blocks, entities decoded and trimmed.
TEST(ArtistVideoDiscovery, TextsOfACandidate)
{
    struct Case {
        const char *name;
        QByteArray fields;
        QString title;
        QString byline;
    };
    // Runs are joined without a separator, and a run without text adds nothing: "Nova", "" and "
    // Lane" give "Nova Lane". The choice between two sources depends on presence, not content: an
    // empty simpleText still beats runs, and an empty ownerText object still beats longBylineText.
    // Only null or a missing field lets the second source in.
    const Case cases[] = {
        {"runs with a run without text", R"("title":{"runs":[{"text":"Nova"},{},{"text":" Lane"}]})", "Nova Lane", ""},
        {"simpleText before runs, even empty", R"("title":{"simpleText":"","runs":[{"text":"Nova"}]})", "", ""},
        {"entities and blanks", R"("title":{"simpleText":"  Nova &amp; Lane  "})", "Nova & Lane", ""},
        {"an empty ownerText before a longBylineText", R"("ownerText":{},"longBylineText":{"simpleText":"Nova Lane"})",
            "", ""},
        {"ownerText first", R"("ownerText":{"simpleText":"Owner"},"longBylineText":{"simpleText":"Long"})", "",
            "Owner"},
        {"longBylineText without ownerText", R"("longBylineText":{"runs":[{"text":" Nova Lane "}]})", "", "Nova Lane"},
        {"an ownerText of null", R"("ownerText":null,"longBylineText":{"simpleText":"Long"})", "", "Long"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ArtistVideoCandidate> found = Discovery::candidates(video("AAAAAAAAAAA", c.fields), 16);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].title, c.title);
        EXPECT_EQ(found[0].byline, c.byline);
    }
}

TEST(ArtistVideoDiscovery, EntityDecoding)
{
    EXPECT_EQ(Discovery::decodeEntities("Rock &amp; Roll"), "Rock & Roll");
    EXPECT_EQ(Discovery::decodeEntities("It&#39;s &quot;on&quot;"), "It's \"on\"");
    // The ampersand is decoded before the quotes: "&amp;quot;" first becomes "&quot;" and then a
    // quotation mark. With the steps swapped it would stop at "&quot;". "&lt;" is not among the
    // decoded entities and stays as it is.
    EXPECT_EQ(Discovery::decodeEntities("&amp;quot; &amp;#39; &lt;"), "\" ' &lt;");
}

// Largest first, equal areas in page order, a missing side counting 0 and
// absurd sides clamped so that no product overflows.
TEST(ArtistVideoDiscovery, ThumbnailsByArea)
{
    // The areas are 10800, 0, 172800, none, 57600, huge, 0 and 57600. The 999 by 999 entry has no
    // address and is left out. Both huge sides are 2^40, whose product would not fit in 64 bits.
    // The negative sides count as 0: multiplied as they stand they would give 25 and move that
    // entry ahead of the one without a height.
    const QByteArray fields = R"("thumbnail":{"thumbnails":[
        {"url":"https://i.test/120.jpg","width":120,"height":90},
        {"url":"https://i.test/nh.jpg","width":5000},
        {"url":"https://i.test/480.jpg","width":480,"height":360},
        {"width":999,"height":999},
        {"url":"https://i.test/320.jpg","width":320,"height":180},
        {"url":"https://i.test/huge.jpg","width":1099511627776,"height":1099511627776},
        {"url":"https://i.test/neg.jpg","width":-5,"height":-5},
        {"url":"https://i.test/also-320.jpg","width":180,"height":320}]})";
    const QList<ArtistVideoCandidate> found = Discovery::candidates(video("AAAAAAAAAAA", fields), 16);
    ASSERT_EQ(found.size(), 1);
    QStringList urls;
    for (const QUrl &url : found[0].thumbnailURLs)
        urls.append(url.toString());
    // The two entries of 57600 and the two of 0 keep their page order, so the sort has to be
    // stable.
    EXPECT_EQ(urls,
        QStringList({"https://i.test/huge.jpg", "https://i.test/480.jpg", "https://i.test/320.jpg",
            "https://i.test/also-320.jpg", "https://i.test/120.jpg", "https://i.test/nh.jpg",
            "https://i.test/neg.jpg"}));
}

// The score table for "Nova Lane"; none: skipped.
TEST(ArtistVideoDiscovery, Scores)
{
    struct Case {
        QString title;
        QString byline;
        std::optional<int> expected;
        // Artist and id have defaults, so only the rows about another name or a bad id need to
        // spell them out.
        QString artist = kNovaLane;
        QString id = QStringLiteral("AAAAAAAAAAA");
    };
    // Names are compared as folded words, not as letters. "AC/DC" is the two words "ac" and "dc",
    // so "AC-DC" matches and "ACDC", a single word, does not; "NovaLaneVEVO" fails to match "Nova
    // Lane" for the same reason. "BEYONCE" matches the accented name because accents are dropped.
    // "Cover by" gets a video skipped even under the artist's own byline, while "covered by" does
    // not.
    const Case cases[] = {
        {"Nova Lane - Glass Harbour (Official Music Video)", "Nova Lane", 285},
        {"Glass Harbour (Official Video)", "Nova Lane", 182},
        {"Nova Lane - Glass Harbour (Live at the Park)", "Park Stage", 180},
        {"Glass Harbour by Nova Lane (Unofficial Video)", "", 132},
        {"Glass Harbour by Nova Lane (Official Audio)", "", 120},
        {"Nova Lane music video", "", 195},
        {"Glass Harbour", "The Nova Lane Band", 112},
        {"Nova Lane - Chain Reaction", "Nova Lane", std::nullopt},
        {"Nova Lane - Distributed", "Nova Lane", std::nullopt},
        {"Glass Harbour (Karaoke Version)", "Nova Lane", std::nullopt},
        {"Nova Lane Guitar Tutorial", "", std::nullopt},
        {"Glass Harbour (Cover by Someone)", "Nova Lane", std::nullopt},
        {"Glass Harbour covered by Nova Lane", "", 100},
        {"Glass Harbour (Official Video)", "NovaLaneVEVO", std::nullopt},
        {"Glass Harbour", "Other Channel", std::nullopt},
        {"Nova Lane - Glass Harbour", "Nova Lane", std::nullopt, kNovaLane, "AAAAAAAAAA"},
        {"BEYONCE - Halo", "", 180, QStringLiteral("Beyoncé")},
        {"ACDC Live", "", std::nullopt, QStringLiteral("AC/DC")},
        {"AC-DC Live", "", 180, QStringLiteral("AC/DC")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.title + " / " + c.byline).toStdString());
        // An empty optional is a result of its own here: a skipped video differs from one with a
        // low score.
        EXPECT_EQ(Discovery::score(candidate(c.title, c.byline, c.id), c.artist), c.expected);
    }
}

TEST(ArtistVideoDiscovery, BestCandidate)
{
    const ArtistVideoCandidate top
        = candidate("Nova Lane - Glass Harbour (Official Music Video)", "Nova Lane", "TTTTTTTTTTT");
    const ArtistVideoCandidate official = candidate("Glass Harbour (Official Video)", "Nova Lane", "OOOOOOOOOOO");
    const ArtistVideoCandidate live
        = candidate("Nova Lane - Glass Harbour (Live at the Park)", "Park Stage", "LLLLLLLLLLL");
    const ArtistVideoCandidate reaction = candidate("Nova Lane - Chain Reaction", "Nova Lane", "RRRRRRRRRRR");
    // The best video stands first, second and last in these lists, so its position cannot be what
    // gets it picked. The scores are 285, 182 and 180, as in the table above.
    for (const QList<ArtistVideoCandidate> &list :
        {QList {top, official, live}, QList {official, top, live}, QList {live, official, top}}) {
        EXPECT_EQ(Discovery::bestCandidate(list, kNovaLane), top);
    }
    // Equal scores: the earlier one.
    const ArtistVideoCandidate otherLive = candidate("Nova Lane - Glass Harbour (Live)", "Park Stage", "PPPPPPPPPPP");
    // Both live videos score the same, so swapping them must swap the answer.
    EXPECT_EQ(Discovery::bestCandidate({otherLive, live}, kNovaLane), otherLive);
    EXPECT_EQ(Discovery::bestCandidate({live, otherLive}, kNovaLane), live);
    // A list holding only skipped videos gives nothing; there is no falling back to the least bad
    // one.
    EXPECT_EQ(Discovery::bestCandidate({reaction}, kNovaLane), std::nullopt);
    EXPECT_EQ(Discovery::bestCandidate({}, kNovaLane), std::nullopt);

    // Names never looked up give nothing whatever the list holds.
    const ArtistVideoCandidate named
        = candidate("Various Artists - Unknown Artist (Official Video)", "Various Artists Unknown", "VVVVVVVVVVV");
    for (const QString &name : {QString(), QStringLiteral("   "), QStringLiteral("Various Artists"),
             QStringLiteral(" VARIOUS "), QStringLiteral("unknown artist"), QStringLiteral("\tUNKNOWN\n")}) {
        SCOPED_TRACE(name.toStdString());
        // The title and byline contain the words of the excluded names, so the empty result comes
        // from the name being refused and not from a failed match.
        EXPECT_EQ(Discovery::bestCandidate({named}, name), std::nullopt);
    }
    // Only the complete name is excluded. A band whose name merely begins with an excluded one is
    // still looked up.
    const ArtistVideoCandidate band = candidate("Various Artists Band - Song", "", "BBBBBBBBBBB");
    EXPECT_EQ(Discovery::bestCandidate({band}, "Various Artists Band"), band);
}

TEST(ArtistVideoDiscovery, NamesAndTokens)
{
    EXPECT_EQ(Discovery::normalizedArtist("  Nova Lane \n"), "nova lane");
    // Case and accents are both folded, so differently written forms of a name share one key.
    EXPECT_EQ(Discovery::normalizedArtist("BEYONCÉ"), "beyonce");
    EXPECT_EQ(Discovery::normalizedArtist("Various Artists Band"), "various artists band");
    for (const QString &excluded : {QString(), QStringLiteral(" \n "), QStringLiteral("VARIOUS ARTISTS"),
             QStringLiteral(" Various "), QStringLiteral("Unknown Artist"), QStringLiteral("unknown")}) {
        SCOPED_TRACE(excluded.toStdString());
        // The exclusion is checked after trimming and folding, so blanks and capitals do not get
        // an excluded name through.
        EXPECT_EQ(Discovery::normalizedArtist(excluded), std::nullopt);
    }
    EXPECT_EQ(Discovery::tokens("AC/DC"), QStringList({"ac", "dc"}));
    // The dash, the blanks and the exclamation marks only separate words, and runs of them leave
    // no empty words behind.
    EXPECT_EQ(Discovery::tokens("  Beyoncé — Halo!! "), QStringList({"beyonce", "halo"}));
    EXPECT_EQ(Discovery::tokens("?!"), QStringList());
    // The artist's words must stand side by side and in order. The opening "lane, nova" does not
    // count, but the closing "NOVA LANE" does.
    EXPECT_TRUE(Discovery::matchesArtist("Nova Lane", "lane, nova and NOVA LANE"));
    EXPECT_FALSE(Discovery::matchesArtist("Nova Lane", "Lane Nova"));
    // A name without words matches nothing. Without this rule an empty sequence would be found in
    // every text.
    EXPECT_FALSE(Discovery::matchesArtist("", "Nova Lane"));
    EXPECT_TRUE(Discovery::startsWithArtist("Nova Lane", "nova-lane: Live"));
    // The text ends before the name does, so a partial beginning is not a match.
    EXPECT_FALSE(Discovery::startsWithArtist("Nova Lane", "Nova"));
    EXPECT_FALSE(Discovery::startsWithArtist("?", "Nova"));
}
