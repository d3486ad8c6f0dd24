#include "velmo/online/title_keys.h"

#include "velmo/online/title_patterns.h"

using namespace velmo;
using namespace velmo::ArtworkService;

namespace {

struct TextCase {
    QString input;
    QString expected;
};

template<typename Function> void expectEach(std::initializer_list<TextCase> cases, Function function)
{
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(function(c.input), c.expected);
    }
}

} // namespace

TEST(TitleKeys, EveryPatternCompiles)
{
    const std::vector<const IcuRegex *> patterns = TitlePatterns::shared().all();
    EXPECT_EQ(patterns.size(), 29u);
    for (const IcuRegex *pattern : patterns) {
        SCOPED_TRACE(pattern->pattern().toStdString());
        EXPECT_TRUE(pattern->isValid());
    }
}

// Trailing tags go, pass by pass (at most 6); a title that is only a tag
// stays. Digits and spaces are Unicode's, not only ASCII.
TEST(TitleKeys, StrippedAlbumTitle)
{
    const QString deluxe = QStringLiteral(" (Deluxe Edition)");
    expectEach(
        {
            {QStringLiteral("Harbour Road (Remastered 2009)"), QStringLiteral("Harbour Road")},
            {QStringLiteral("Everglow - 20th Anniversary Edition"), QStringLiteral("Everglow")},
            {QStringLiteral("Far Shore \u2013 Super Deluxe"), QStringLiteral("Far Shore")},
            {QStringLiteral("Title + 3"), QStringLiteral("Title")},
            {QStringLiteral("Greatest Hits (Deluxe Edition) [2011 Remaster]"), QStringLiteral("Greatest Hits")},
            {QStringLiteral("Glass Orchard Revisited 1997 2017"), QStringLiteral("Glass Orchard Revisited 1997 2017")},
            {QStringLiteral("[Remastered]"), QStringLiteral("[Remastered]")},
            {QStringLiteral("  (Deluxe Edition)\n"), QStringLiteral("(Deluxe Edition)")},
            {QString(), QString()},
            {QStringLiteral("Album (Disc 1 of 3)"), QStringLiteral("Album")},
            {QStringLiteral("Album [CD II]"), QStringLiteral("Album")},
            {QStringLiteral("Album (Disc 2)"), QStringLiteral("Album")},
            {QStringLiteral("Blue (EP)"), QStringLiteral("Blue")},
            {QStringLiteral("Everglow \u2013 25th Anniversary Edition"), QStringLiteral("Everglow")},
            {QStringLiteral("Song Cycle (feat. Artist B)"), QStringLiteral("Song Cycle")},
            {QStringLiteral("Blue [Single]"), QStringLiteral("Blue")},
            {QStringLiteral("Harbour (Original Motion Picture Soundtrack)"), QStringLiteral("Harbour")},
            {QStringLiteral("Harbour: Music From The Motion Picture"), QStringLiteral("Harbour")},
            {QStringLiteral("Album [RM]"), QStringLiteral("Album")},
            {QStringLiteral("Album [1987/2017]"), QStringLiteral("Album")},
            {QStringLiteral("Album Remastered 2009"), QStringLiteral("Album")},
            {QStringLiteral("Album Deluxe"), QStringLiteral("Album")},
            {QStringLiteral("Album [\u0662\u0660\u0661\u0661]"), QStringLiteral("Album")},
            {QStringLiteral("Title\u00a0Deluxe"), QStringLiteral("Title")},
            {QStringLiteral("T") + deluxe.repeated(7), QStringLiteral("T") + deluxe},
        },
        strippedAlbumTitle);
}

TEST(TitleKeys, NormalizedKey)
{
    expectEach(
        {
            {QStringLiteral("Vol. II"), QStringLiteral("volume 2")},
            {QStringLiteral("Vol. V"), QStringLiteral("volume 5")},
            {QStringLiteral("Volume IX"), QStringLiteral("volume ix")},
            {QStringLiteral("Blue - EP"), QStringLiteral("blue")},
            {QStringLiteral("Blue (Deluxe Edition)"), QStringLiteral("blue")},
            {QStringLiteral("Blue (Deluxe Edition) - EP"), QStringLiteral("blue deluxe edition")},
            {QStringLiteral("Crème Brûlée"), QStringLiteral("creme brulee")},
            {QStringLiteral("  AB/CD -- Live!! "), QStringLiteral("ab cd live")},
        },
        normalizedKey);
}

TEST(TitleKeys, CleanedAlbumTitleAndMatchKey)
{
    expectEach(
        {
            {QStringLiteral("(Disc 1)"), QString()},
            {QStringLiteral("Album (Disc 2: Live)"), QStringLiteral("Album")},
            {QStringLiteral("Album, CD 2"), QStringLiteral("Album")},
            {QStringLiteral("Album - Disc II"), QStringLiteral("Album")},
            {QStringLiteral("Album [UK Import]"), QStringLiteral("Album")},
            {QStringLiteral("Album (US)"), QStringLiteral("Album")},
            {QStringLiteral("Album (Japan Edition)"), QStringLiteral("Album")},
            {QStringLiteral("Album (Japan Edition) (Disc 1)"), QStringLiteral("Album")},
            {QStringLiteral("Album (Disc 1) [Remastered]"), QStringLiteral("Album")},
        },
        cleanedAlbumTitle);
    expectEach(
        {
            {QStringLiteral("Night Songs, Pt. II"), QStringLiteral("night songs part 2")},
            {QStringLiteral("Rock & Roll"), QStringLiteral("rock and roll")},
            {QStringLiteral("Rock and Roll"), QStringLiteral("rock and roll")},
            {QStringLiteral("Part IV (Disc 2)"), QStringLiteral("part 4")},
        },
        titleMatchKey);
    EXPECT_EQ(titleWords(QStringLiteral("Rock & Roll, Rock")),
        (QSet<QString> {QStringLiteral("rock"), QStringLiteral("and"), QStringLiteral("roll")}));
}

TEST(TitleKeys, PlaceholderArtistsBestOfSubjectsAndCredits)
{
    for (const char *placeholder :
        {"", "  ", "V/A", "V.A.", "Various", "Various Artists", "Unknown Artist", "Compilation", "VARIOUS ARTISTS"}) {
        SCOPED_TRACE(placeholder);
        EXPECT_TRUE(isPlaceholderArtist(QString::fromUtf8(placeholder)));
    }
    EXPECT_FALSE(isPlaceholderArtist(QStringLiteral("Vanessa")));

    EXPECT_EQ(bestOfSubject(QStringLiteral("The Very Best of Lantern Bay: Deluxe")), QStringLiteral("Lantern Bay"));
    EXPECT_EQ(bestOfSubject(QStringLiteral("Greatest Hits of the Lanterns (Live)")), QStringLiteral("the Lanterns"));
    EXPECT_EQ(bestOfSubject(QStringLiteral("Greatest Hits")), std::nullopt);
    EXPECT_EQ(bestOfSubject(QStringLiteral("The Best of")), std::nullopt);

    EXPECT_EQ(artistCredits(QStringLiteral("Artist A feat. Artist B & Artist C, Artist D")),
        (QStringList {QStringLiteral("Artist A"), QStringLiteral("Artist B"), QStringLiteral("Artist C"),
            QStringLiteral("Artist D")}));
    EXPECT_EQ(artistCredits(QStringLiteral("Artist A (with Artist B); Various Artists / Artist A")),
        (QStringList {QStringLiteral("Artist A"), QStringLiteral("Artist B"), QStringLiteral("Artist A")}));
    EXPECT_TRUE(artistCredits(QStringLiteral("Various Artists")).isEmpty());
}

TEST(TitleKeys, SearchArtist)
{
    struct Case {
        const char *name;
        std::optional<QString> albumArtist;
        QString albumTitle;
        QStringList trackArtists;
        std::optional<QString> expected;
    };
    const QString a = QStringLiteral("Artist A");
    const QString b = QStringLiteral("Artist B");
    const Case cases[] = {
        {"the album artist, trimmed", QStringLiteral("  Lantern Bay \n"), QStringLiteral("Harbour"), {a},
            QStringLiteral("Lantern Bay")},
        {"the one credit common to all tracks", QStringLiteral("Various Artists"), QStringLiteral("Mix"),
            {QStringLiteral("Artist A feat. Artist B"), a, QStringLiteral("Artist A & Artist C")}, a},
        {"no common credit", std::nullopt, QStringLiteral("Mix"), {a, b}, std::nullopt},
        {"one key across featured parts", std::nullopt, QStringLiteral("Album"),
            {a, QStringLiteral("Artist A (feat. Artist B)")}, a},
        {"the best-of subject first", std::nullopt, QStringLiteral("The Best of Artist B"), {a, b}, b},
        {"only placeholders", QString(), QStringLiteral("Album"), {QStringLiteral("Various"), QString()}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchArtist(c.albumArtist, c.albumTitle, c.trackArtists), c.expected);
    }
}
