// The news screen's rules without a window: the cards' styles by position,
// the status area's table, the story's source rows and host labels, and the
// related searches taken from a widget's markup.
#include "velmo/aihub/mac_artist_news_card.h"
#include "velmo/aihub/mac_artist_news_story.h"
#include "velmo/aihub/mac_grounded_news_view_model.h"

#include <gtest/gtest.h>

using namespace velmo;
using ArtistNews = AIService::ArtistNews;
using Story = MacGroundedNewsViewModel;

namespace {

// Only the sources vary between callers. The values are positional, so they must keep the order of
// the struct's fields: artist, headline, summary, sources, the widget's markup (none here), fetch
// time and source version.
ArtistNews itemWith(QList<ArtistNews::Source> sources)
{
    return {QStringLiteral("Nova Lane"), QStringLiteral("Nova Lane tours"), QStringLiteral("Summary."),
        std::move(sources), std::nullopt, QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC), 2};
}

} // namespace

// Position 0 is the lead, 1 and 2 are standard, and 3 and 4 are rows. The check goes through
// styleName because the screen exposes the style as that string.
TEST(ArtistNewsRules, CardsAreLeadThenTwoStandardThenRows)
{
    const QStringList styles {QStringLiteral("lead"), QStringLiteral("standard"), QStringLiteral("standard"),
        QStringLiteral("row"), QStringLiteral("row")};
    for (qsizetype position = 0; position < styles.size(); ++position)
        EXPECT_EQ(MacArtistNewsCard::styleName(MacArtistNewsCard::styleAt(position)), styles[position]) << position;
    // The label needs only the artist and the headline, so an item without sources still gets one.
    EXPECT_EQ(MacArtistNewsCard::accessibleLabel(itemWith({})), QStringLiteral("Nova Lane: Nova Lane tours"));
}

TEST(ArtistNewsRules, TheStatusAreaFollowsItsTable)
{
    const QString failure = QStringLiteral("The news source is busy.");
    // The order of precedence depends on whether there are stories. With an empty feed, loading
    // outranks the error: {true, true, failure} still says "fetching". With stories present, the
    // error outranks loading: {false, true, failure} is a warning, not "refreshing". The hint is
    // expected only where an empty feed has failed, and a quiet feed with stories expects a
    // default Status. Rows that leave out the hint expect its default.
    const struct {
        bool feedEmpty;
        bool loading;
        std::optional<QString> error;
        Story::Status status;
    } cases[] = {
        {true, true, std::nullopt, {QStringLiteral("fetching"), QStringLiteral("Fetching current sources\u2026")}},
        {true, true, failure, {QStringLiteral("fetching"), QStringLiteral("Fetching current sources\u2026")}},
        {true, false, std::nullopt,
            {QStringLiteral("empty"), QStringLiteral("Refresh to prepare a briefing from the artists in your library."),
                false}},
        {true, false, failure, {QStringLiteral("empty"), failure, true}},
        {false, true, failure, {QStringLiteral("warning"), failure}},
        {false, false, failure, {QStringLiteral("warning"), failure}},
        {false, true, std::nullopt, {QStringLiteral("refreshing"), QStringLiteral("Refreshing sourced stories\u2026")}},
        {false, false, std::nullopt, {}},
    };
    for (const auto &each : cases) {
        // The message writes the flags as words, so a failure in the first row is traced as
        // "truetruefalse".
        SCOPED_TRACE(testing::Message() << each.feedEmpty << each.loading << each.error.has_value());
        const Story::Status status = Story::status(each.feedEmpty, each.loading, each.error);
        EXPECT_EQ(status.kind, each.status.kind);
        EXPECT_EQ(status.text, each.status.text);
        EXPECT_EQ(status.hint, each.status.hint);
    }
}

TEST(ArtistNewsRules, OnlyWebAddressesBecomeSourceRows)
{
    // The five sources cover a web address without a title, a file, the app's own scheme, an
    // address that does not parse and plain http. The first and last survive, in their original
    // order.
    const ArtistNews item = itemWith({
        {QString(), QStringLiteral("https://www.daily.example/story")},
        {QStringLiteral("Local file"), QStringLiteral("file:///etc/passwd")},
        {QStringLiteral("Deep link"), QStringLiteral("velmox://play?album=1")},
        {QStringLiteral("Broken"), QStringLiteral("https://exa mple.org/%zz")},
        {QStringLiteral("Weekly"), QStringLiteral("http://weekly.example/a")},
    });
    const QList<MacArtistNewsStory::SourceRow> rows = MacArtistNewsStory::sourceRows(item);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0],
        (MacArtistNewsStory::SourceRow {QStringLiteral("daily.example"), QStringLiteral("daily.example"),
            QUrl(QStringLiteral("https://www.daily.example/story"))}));
    EXPECT_EQ(rows[1].label, QStringLiteral("Weekly"));
    EXPECT_EQ(rows[1].host, QStringLiteral("weekly.example"));
    // The byline names the first source whatever it is.
    EXPECT_EQ(MacArtistNewsStory::primarySourceLabel(item), QStringLiteral("daily.example"));
    // No sources gives no label at all, which is distinct from the "Source" fallback for an
    // address without a host.
    EXPECT_EQ(MacArtistNewsStory::primarySourceLabel(itemWith({})), std::nullopt);
    EXPECT_EQ(MacArtistNewsStory::hostLabel(QStringLiteral("not a url")), QStringLiteral("Source"));
    EXPECT_EQ(MacArtistNewsStory::hostLabel(QStringLiteral("mailto:someone")), QStringLiteral("Source"));
    EXPECT_EQ(MacArtistNewsStory::hostLabel(QStringLiteral("https://www.www.example/")), QStringLiteral("www.example"));
}

TEST(ArtistNewsRules, RelatedSearchesAreTheWidgetsHttpsAnchorsAsPlainText)
{
    // Of the six anchors the first two qualify; the second also shows that upper-case tags and
    // single-quoted addresses are read. The others fail in turn on plain http, a script address,
    // text that is blank once the image is gone, and a missing href.
    const QString html = QStringLiteral(
        R"h(<style>.chip{color:red}</style><div class="carousel">)h"
        R"h(<a class="chip" href="https://www.search.example/search?q=nova+lane+tour&amp;client=app"><b>Nova</b> Lane &amp; tour</a>)h"
        R"h(<A HREF='https://www.search.example/search?q=nova+lane+album'>Nova Lane album</A>)h"
        R"h(<a href="http://www.search.example/search?q=plain">plain http</a>)h"
        R"h(<a href="javascript:alert(1)">script</a>)h"
        R"h(<a href="https://www.search.example/search?q=empty"> <img src="x.png"> </a>)h"
        R"h(<a name="nohref">no address</a></div>)h");
    const QList<MacArtistNewsStory::RelatedSearch> searches = MacArtistNewsStory::relatedSearches(html);
    ASSERT_EQ(searches.size(), 2);
    EXPECT_EQ(searches[0].text, QStringLiteral("Nova Lane & tour"));
    // The entity is decoded in the address as well as in the text: "&amp;client" in the markup
    // becomes "&client" in the query.
    EXPECT_EQ(
        searches[0].url.toString(), QStringLiteral("https://www.search.example/search?q=nova+lane+tour&client=app"));
    EXPECT_EQ(searches[1].text, QStringLiteral("Nova Lane album"));
    EXPECT_TRUE(MacArtistNewsStory::relatedSearches(QStringLiteral("<p>No anchors here</p>")).isEmpty());
    EXPECT_TRUE(MacArtistNewsStory::relatedSearches(QString()).isEmpty());
}
