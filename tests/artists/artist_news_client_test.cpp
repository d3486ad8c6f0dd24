// The artist news client: the search address, the feed's filter, the
// summary's acceptance, and the retrieval over a news site and Gemini faked
// on loopback.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/artists/artist_news_client.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// A fixed Tuesday noon in UTC that is handed to the client as the current time, so the age limits
// do not depend on the day the tests run.
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
// Article links are accepted only from the host of the address given to the client, so the default
// link in Item has to agree with this one.
const QUrl kNewsHost(QStringLiteral("https://news.example.org"));

// The defaults describe an item that passes each check of the filter, so a test names a title and
// changes just the field it is about. Title comes first so that {title} alone is enough.
struct Item {
    QString title;
    QString date = QStringLiteral("Tue, 15 Dec 2026 09:00:00 GMT");
    QString link = QStringLiteral("https://news.example.org/rss/articles/a1");
    QString publisher = QStringLiteral("Daily Post");
    QString publisherURL = QStringLiteral("https://dailypost.example");

    Item withDate(const QString &text) const { return with(&Item::date, text); }
    Item withLink(const QString &text) const { return with(&Item::link, text); }
    Item withPublisher(const QString &text) const { return with(&Item::publisher, text); }
    Item withPublisherURL(const QString &text) const { return with(&Item::publisherURL, text); }

private:
    // The pointer to member picks the field, and the change is made to a copy. That lets calls be
    // chained and leaves the item they start from as it was.
    Item with(QString Item::*field, const QString &text) const
    {
        Item item = *this;
        item.*field = text;
        return item;
    }
};

// Builds the RSS text by hand. Titles go into CDATA unescaped, so they may hold any characters but
// the closing "]]>"; link, publisher and its address are escaped instead.
QByteArray feed(const QList<Item> &items, const QString &host = kNewsHost.host())
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Search</title>)";
    for (Item item : items) {
        // Moves the links to another host for the tests that use a loopback server. With the
        // default host this changes nothing, and foreign links stay foreign.
        item.link.replace(kNewsHost.host(), host);
        xml += "<item><title><![CDATA[" + item.title.toUtf8() + "]]></title><link>" + item.link.toHtmlEscaped().toUtf8()
            + "</link><pubDate>" + item.date.toUtf8() + "</pubDate><source url=\""
            + item.publisherURL.toHtmlEscaped().toUtf8() + "\">" + item.publisher.toHtmlEscaped().toUtf8()
            + "</source></item>";
    }
    return xml + "</channel></rss>";
}

QList<ArtistNewsArticle> parse(const QList<Item> &items, const QString &artist = QStringLiteral("Nova Lane"))
{
    // ASSERT cannot be used in a function that returns a value, so a failed parse is recorded by
    // the EXPECT and an empty list is returned.
    auto parsed = ArtistNewsClient::parseNewsFeed(feed(items), artist, kNow, kNewsHost);
    EXPECT_TRUE(std::holds_alternative<QList<ArtistNewsArticle>>(parsed));
    return std::holds_alternative<QList<ArtistNewsArticle>>(parsed) ? std::get<0>(parsed) : QList<ArtistNewsArticle>();
}

TEST(ArtistNewsClient, TheSearchAddressIsTheCleanedNameAsAPhrase)
{
    // Quotes are taken out of the name because the query puts its own pair around it, and runs of
    // whitespace become single spaces.
    const std::optional<QUrl> url
        = ArtistNewsClient::newsSearchURL(QStringLiteral("  Nova \"Kid\"   Lane\t"), kNewsHost);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), QStringLiteral("/rss/search"));
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
        QStringLiteral("\"Nova Kid Lane\" (music OR band OR singer) when:30d"));
    // Everything after the first parameter is compared in encoded form, which also fixes the order
    // of the parameters and the %3A for the colon in ceid.
    EXPECT_EQ(
        url->query(QUrl::FullyEncoded).section(QLatin1Char('&'), 1), QStringLiteral("hl=en-AU&gl=AU&ceid=AU%3Aen"));

    // The limit is 200 characters as a reader counts them: adding a combining accent gives 201
    // UTF-16 units but still 200 visible characters, and is accepted. A 201st letter is not.
    EXPECT_TRUE(ArtistNewsClient::newsSearchURL(QString(200, u'a'), kNewsHost));
    EXPECT_TRUE(ArtistNewsClient::newsSearchURL(QString(200, u'a') + QStringLiteral("\u0301"), kNewsHost));
    EXPECT_FALSE(ArtistNewsClient::newsSearchURL(QString(201, u'a'), kNewsHost));
    // Once quotes and spaces are removed nothing is left, so there is no address to build.
    EXPECT_FALSE(ArtistNewsClient::newsSearchURL(QStringLiteral(" \" \"  "), kNewsHost));
    EXPECT_FALSE(ArtistNewsClient::newsSearchURL(QStringLiteral("Nova"), QUrl()));
}

TEST(ArtistNewsClient, TheFilterKeepsOnlyRecentSourcedHeadlinesNamingTheArtist)
{
    struct Case {
        const char *name;
        Item item;
        bool kept;
        // Last and with a default, so only the rows about name matching need to give an artist.
        QString artist = QStringLiteral("Nova Lane");
    };
    const QString title = QStringLiteral("Nova Lane announces tour");
    // Dates are compared as instants. 13:00 +0100 is exactly noon UTC and is kept; 06:30 -0531 is
    // 12:01 UTC, a minute ahead, and is dropped, while 06:30 -0500 is 11:30 and is kept. Blocked
    // publishers match by whole domain labels, so m.facebook.com is dropped but notfacebook.com is
    // not. A headline must hold the artist's name as whole words and at least two words more:
    // "Muse tours" fails, "Muse announces tour" passes. Case, accents and the kind of punctuation
    // do not matter.
    const Case cases[] = {
        {"plain", {title}, true},
        {"dated now, numeric zone", Item {title}.withDate(QStringLiteral("Tue, 15 Dec 2026 13:00:00 +0100")), true},
        {"31 days ago", Item {title}.withDate(QStringLiteral("Sat, 14 Nov 2026 11:00:00 GMT")), false},
        {"an hour ahead", Item {title}.withDate(QStringLiteral("Tue, 15 Dec 2026 13:00:00 GMT")), false},
        {"unreadable date", Item {title}.withDate(QStringLiteral("yesterday")), false},
        {"no such month", Item {title}.withDate(QStringLiteral("Tue, 15 Dcm 2026 09:00:00 GMT")), false},
        {"UT zone", Item {title}.withDate(QStringLiteral("Tue, 15 Dec 2026 09:00:00 UT")), true},
        {"zone behind", Item {title}.withDate(QStringLiteral("Tue, 15 Dec 2026 06:30:00 -0531")), false},
        {"zone behind, earlier", Item {title}.withDate(QStringLiteral("Tue, 15 Dec 2026 06:30:00 -0500")), true},
        {"http link", Item {title}.withLink(QStringLiteral("http://news.example.org/rss/articles/a1")), false},
        {"foreign link", Item {title}.withLink(QStringLiteral("https://evil.example/rss/articles/a1")), false},
        {"bare article path", Item {title}.withLink(QStringLiteral("https://news.example.org/rss/articles/")), false},
        {"link with user", Item {title}.withLink(QStringLiteral("https://me@news.example.org/rss/articles/a1")), false},
        {"no publisher", Item {title}.withPublisher(QString()), false},
        {"publisher without host", Item {title}.withPublisherURL(QStringLiteral("dailypost")), false},
        {"ftp publisher", Item {title}.withPublisherURL(QStringLiteral("ftp://dailypost.example")), false},
        {"http publisher", Item {title}.withPublisherURL(QStringLiteral("http://dailypost.example")), true},
        {"facebook subdomain", Item {title}.withPublisherURL(QStringLiteral("https://m.facebook.com/x")), false},
        {"amazon australia", Item {title}.withPublisherURL(QStringLiteral("https://www.AMAZON.com.au")), false},
        {"look-alike domain", Item {title}.withPublisherURL(QStringLiteral("https://notfacebook.com")), true},
        {"name alone", {QStringLiteral("Muse")}, false, QStringLiteral("Muse")},
        {"one word more", {QStringLiteral("Muse tours")}, false, QStringLiteral("Muse")},
        {"whole words", {QStringLiteral("Muse announces tour")}, true, QStringLiteral("Muse")},
        {"inside a word", {QStringLiteral("Museum opens wing")}, false, QStringLiteral("Muse")},
        {"folded", {QStringLiteral("BEYONCÉ plays Sydney tonight")}, true, QStringLiteral("Beyonce")},
        {"punctuation", {QStringLiteral("AC/DC add a second show")}, true, QStringLiteral("ac-dc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each item is parsed in a feed of its own, so the dropping of repeats cannot affect the
        // count.
        EXPECT_EQ(parse({c.item}, c.artist).size(), c.kept ? 1 : 0);
    }
}

TEST(ArtistNewsClient, ThePublishersEndingIsCutAndRepeatsAreDropped)
{
    // The first ending equals the item's publisher, Daily Post, and is cut. "Other Post" is not
    // the publisher, so it stays. The third headline equals the shortened first once case and
    // punctuation are ignored. All three share one link and the first two both survive, so a
    // shared link does not make a repeat.
    const QList<ArtistNewsArticle> articles = parse({
        {QStringLiteral("Nova Lane tour announced - Daily Post")},
        Item {QStringLiteral("Nova Lane new album due - Other Post")}.withDate(
            QStringLiteral("Tue, 15 Dec 2026 10:00:00 GMT")),
        Item {QStringLiteral("NOVA LANE: tour announced!")}.withDate(QStringLiteral("Tue, 15 Dec 2026 11:00:00 GMT")),
    });
    ASSERT_EQ(articles.size(), 2);
    // The result is ordered newest first: 10:00 comes before 09:00, against the order of the feed.
    EXPECT_EQ(articles[0].headline, QStringLiteral("Nova Lane new album due - Other Post"));
    EXPECT_EQ(articles[1].headline, QStringLiteral("Nova Lane tour announced"));
    // 09:00 shows that the earlier entry in the feed was kept and the 11:00 repeat was dropped,
    // although the repeat is newer.
    EXPECT_EQ(articles[1].published, QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(articles[1].url, QUrl(QStringLiteral("https://news.example.org/rss/articles/a1")));
}

TEST(ArtistNewsClient, UnreadableAndOversizedFeedsFail)
{
    // Returns the error, or nullopt when the feed could be read, so both outcomes fit one
    // comparison.
    const auto errorOf = [](const QByteArray &body) {
        auto parsed = ArtistNewsClient::parseNewsFeed(body, QStringLiteral("Nova Lane"), kNow, kNewsHost);
        return std::holds_alternative<ArtistNewsSourceError>(parsed) ? std::optional(std::get<1>(parsed))
                                                                     : std::nullopt;
    };
    // Being well-formed is not enough: the root must be rss, and the next line shows that it must
    // hold a channel.
    EXPECT_EQ(errorOf("<feed><channel/></feed>"), ArtistNewsSourceError::invalidFeed());
    EXPECT_EQ(errorOf("<rss><item/></rss>"), ArtistNewsSourceError::invalidFeed());
    EXPECT_EQ(errorOf("<rss><channel>"), ArtistNewsSourceError::invalidFeed());
    EXPECT_EQ(errorOf("not xml"), ArtistNewsSourceError::invalidFeed());
    // One byte over 1 MiB. Blanks are not XML either, so getting the size error shows that the
    // length is judged before the content.
    EXPECT_EQ(errorOf(QByteArray(1'048'577, ' ')), ArtistNewsSourceError::responseTooLarge());
    QByteArray exact = feed({});
    // Pads a valid feed to exactly the limit. Whitespace after the root element is legal XML, so
    // the feed still reads, and having no items is not an error.
    exact += QByteArray(ArtistNewsClient::kMaxFeedBytes - exact.size(), ' ');
    EXPECT_EQ(errorOf(exact), std::nullopt);
}

TEST(ArtistNewsClient, OnlyAShortCleanSentenceIsAccepted)
{
    struct Case {
        QString text;
        bool accepted;
    };
    // The shortest accepted text has 20 characters: "Exactly nineteen c." has 19 and fails. The
    // sentence must end in a stop or exclamation mark, which a closing quote may follow; an
    // ellipsis does not count. Web addresses and the words "no recent news" in any case rule a
    // text out, and so does a text of nothing but quote marks.
    const Case cases[] = {
        {QStringLiteral("Nova Lane announced a tour."), true},
        {QStringLiteral("  Nova Lane goes on tour!\n"), true},
        {QStringLiteral("Exactly nineteen c."), false},
        {QStringLiteral("Exactly twenty chr.."), true},
        {QStringLiteral("\u201CNova Lane announced a tour.\u201D"), true},
        {QStringLiteral("Nova Lane announced a tour\u2026"), false},
        {QStringLiteral("Nova Lane announced a tour"), false},
        {QStringLiteral("See https://example.org for the tour."), false},
        {QStringLiteral("There is No Recent News about them."), false},
        {QStringLiteral("\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\""), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QString> accepted = ArtistNewsClient::acceptedNewsSummary(c.text);
        EXPECT_EQ(accepted.has_value(), c.accepted);
        if (accepted) {
            // Only the outer whitespace is removed; quotes around the sentence are kept.
            EXPECT_EQ(*accepted, c.text.trimmed());
        }
    }
    // Pins the length of the instruction text, so an edit that changes it has to be made here as
    // well.
    EXPECT_EQ(ArtistNewsClient::kSummaryInstructions.size(), 424);
}

// Reports a key without reading any storage, which leaves the Gemini setting in the defaults as
// the one switch these tests turn.
class KeyedConfig : public AIConfig {
public:
    bool hasKey() const override { return true; }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        co_return std::optional<QString>(QStringLiteral("test-key"));
    }
};

class ArtistNewsRetrievalTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        // Switched on for each test; the fallback test turns it off halfway through.
        defaults.set(AIConfig::kGeminiEnabledKey, true);
    }

    // The failure test calls this once per case for the same path, so the newest response has to
    // take the place of the one before.
    void serve(const test::FakeHttpResponse &response) { news.route("GET", "/rss/search", response); }
    void serveFeed(const QList<Item> &items)
    {
        // The links must carry the loopback host, because the client takes its article host from
        // the server's address and would drop the rest.
        serve(test::FakeHttpResponse(
            200, {{"Content-Type", "application/rss+xml"}}, feed(items, QStringLiteral("127.0.0.1"))));
    }

    Result<ArtistNewsResult> fetch(const QString &artist = QStringLiteral("Nova Lane"))
    {
        // The optional is empty if the coroutine did not end. That is reported as a test failure
        // and turned into an error result, so callers need no case of their own.
        std::optional<Result<ArtistNewsResult>> result = test::runToEnd(client.fetchNews(artist, kNow, {}));
        if (!result) {
            ADD_FAILURE() << "the retrieval did not end";
            return Error::failure(QStringLiteral("did not end"));
        }
        return std::move(*result);
    }

    // Five about Nova Lane, a minute apart, and four the filter drops.
    QList<Item> novaLaneItems() const
    {
        QList<Item> items;
        // Dated 09:00 to 09:04, so story 4 is the newest even though the feed lists it last of the
        // five.
        for (int i = 0; i < 5; ++i)
            items.append(Item {QStringLiteral("Nova Lane story number %1").arg(i)}
                             .withDate(QStringLiteral("Tue, 15 Dec 2026 09:0%1:00 GMT").arg(i))
                             .withLink(QStringLiteral("https://news.example.org/rss/articles/a%1").arg(i))
                             .withPublisher(QStringLiteral("Paper %1").arg(i)));
        items.append(
            Item {QStringLiteral("Nova Lane fan page")}.withPublisherURL(QStringLiteral("https://m.facebook.com/nl")));
        items.append(
            Item {QStringLiteral("Nova Lane old news")}.withDate(QStringLiteral("Sat, 14 Nov 2026 11:00:00 GMT")));
        // A repeat of story 4 with a later date. It must lose to the earlier entry; if it won, the
        // publisher in the summaries would be Daily Post and not Paper 4.
        items.append(Item {QStringLiteral("Nova Lane story number 4")}.withDate(
            QStringLiteral("Tue, 15 Dec 2026 09:30:00 GMT")));
        items.append({QStringLiteral("Someone else tours Europe")});
        return items;
    }

    // The order of these members matters. Each is built from those above it: the session needs the
    // online switch and the clock, the transport needs the session and Gemini's address, and the
    // client needs nearly all of them. Destruction runs the other way, so the client goes first.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    test::FakeHttpServer news;
    test::FakeGemini gemini;
    DirectGeminiTransport transport {session, gemini.baseUrl()};
    KeyedConfig config;
    ArtistNewsClient client {news.baseUrl(), ArtistNewsClient::liveRetrieve(session),
        ArtistNewsClient::liveSummarise({defaults, config, transport})};
};

TEST_F(ArtistNewsRetrievalTest, TheNewestThreeLeadWithGeminisSentence)
{
    serveFeed(novaLaneItems());
    // The sentence is expected inside a JSON object under "text", not as bare text.
    gemini.answerText(QStringLiteral(R"({"text":"Nova Lane announced a tour, Daily Post reports."})"));
    const Result<ArtistNewsResult> result = fetch();
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
    // Five stories pass the filter, but only the newest three are returned.
    ASSERT_EQ(result->articles.size(), 3);
    EXPECT_EQ(result->articles[0].headline, QStringLiteral("Nova Lane story number 4"));
    EXPECT_EQ(result->articles[1].headline, QStringLiteral("Nova Lane story number 3"));
    EXPECT_EQ(result->articles[2].headline, QStringLiteral("Nova Lane story number 2"));
    EXPECT_EQ(result->headline, QStringLiteral("Nova Lane story number 4"));
    EXPECT_EQ(result->summary, QStringLiteral("Nova Lane announced a tour, Daily Post reports."));

    const QList<test::RecordedRequest> searches = news.requests();
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].headers.value("accept"), QByteArray("application/rss+xml, application/xml, text/xml"));
    const QList<test::RecordedRequest> asked = gemini.requests();
    ASSERT_EQ(asked.size(), 1);
    // In the raw string \n is a backslash and an n, as the line breaks appear in the JSON body.
    // The closing quote is part of the match: the prompt ends after story 4, so the other two
    // headlines are not sent.
    EXPECT_TRUE(asked[0].body.contains(
        R"(Artist: Nova Lane\n\nHEADLINES:\nPublisher: Paper 4\nHeadline: Nova Lane story number 4")"));
}

TEST_F(ArtistNewsRetrievalTest, TheHeadlinesStandInForAnUnusableSummary)
{
    // The fallback text lists the same three stories as the articles, newest first, each with its
    // publisher in brackets.
    const QString list = QStringLiteral("Recent headlines:\n\nNova Lane story number 4 (Paper 4)\n\n"
                                        "Nova Lane story number 3 (Paper 3)\n\nNova Lane story number 2 (Paper 2)");
    serveFeed(novaLaneItems());
    // Long enough and properly ended, so it is the web address that makes this sentence unusable.
    gemini.answerText(QStringLiteral(R"({"text":"See http://x.example now."})"));
    EXPECT_EQ(fetch().value().summary, list);
    gemini.answer(test::FakeHttpResponse::json("{}", 503));
    EXPECT_EQ(fetch().value().summary, list);
    // Two fetches made two requests, so the 503 was not tried again.
    ASSERT_EQ(gemini.requests().size(), 2);

    defaults.set(AIConfig::kGeminiEnabledKey, false);
    // With Gemini switched off the headlines still arrive, and the unchanged count below shows
    // that it was not asked.
    EXPECT_EQ(fetch().value().summary, list);
    EXPECT_EQ(gemini.requests().size(), 2);
}

TEST_F(ArtistNewsRetrievalTest, NoStoryGivesTheNoNewsSentenceWithoutASummary)
{
    serveFeed({{QStringLiteral("Someone else tours Europe")}});
    const Result<ArtistNewsResult> result = fetch();
    ASSERT_TRUE(result.ok());
    // Finding nothing is a successful result with a fixed headline, the artist's name in the
    // sentence and no articles.
    EXPECT_EQ(result.value(),
        (ArtistNewsResult {QStringLiteral("No recent news"),
            QStringLiteral("No recent sourced stories were found for Nova Lane."), {}}));
    EXPECT_TRUE(gemini.requests().isEmpty());
}

TEST_F(ArtistNewsRetrievalTest, FailuresOfTheSourceGiveTheirSentences)
{
    struct Case {
        test::FakeHttpResponse response;
        QString sentence;
    };
    // A 204 is a success status but brings no feed, so it is treated as an outage. "<html/>" is
    // well-formed XML with the wrong root and so counts as unreadable. The blanks exceed the size
    // limit by one byte.
    const Case cases[] = {
        {test::FakeHttpResponse(204),
            QStringLiteral("The news source is temporarily unavailable. Please try again later.")},
        {test::FakeHttpResponse::text("slow down", 429),
            QStringLiteral("The news source is receiving too many requests. Please try again later.")},
        {test::FakeHttpResponse(200, {}, QByteArray(1'048'577, ' ')),
            QStringLiteral("The news feed was too large to read. Please try again later.")},
        {test::FakeHttpResponse::text("<html/>"),
            QStringLiteral("The news source returned an unreadable feed. Please try again later.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        serve(c.response);
        const Result<ArtistNewsResult> result = fetch();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), Error::failure(c.sentence));
    }
    // The name is empty once its quotes are removed, so the fetch fails before any request is
    // made.
    const Result<ArtistNewsResult> unnamed = fetch(QStringLiteral("\"\""));
    ASSERT_FALSE(unnamed.ok());
    EXPECT_EQ(unnamed.error().message, QStringLiteral("Enter an artist name to search for news."));
    // One request for each of the four cases: none was repeated, and the unusable name added none.
    EXPECT_EQ(news.requests().size(), 4);
}

TEST_F(ArtistNewsRetrievalTest, WithOnlineFeaturesOffNothingLeavesAndNoErrorIsShown)
{
    // A usable feed is in place, so only the switch can explain why no request arrives.
    serveFeed(novaLaneItems());
    online.setEnabled(false);
    const Result<ArtistNewsResult> result = fetch();
    ASSERT_FALSE(result.ok());
    // Reported as cancelled and not as a failure with a sentence, which lets a caller stay silent.
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_TRUE(news.requests().isEmpty());
}

} // namespace
