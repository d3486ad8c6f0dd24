// The headline artwork loader over two loopback HTTPS hosts (127.0.0.1 and
// localhost) that trust the test certificate, and its pure page readers.
#include "velmo/aihub/mac_news_headline_artwork_loader.h"

#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/qt_waits.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_certificate.h"

#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace velmo;
using Loader = MacNewsHeadlineArtworkLoader;
using Source = AIService::ArtistNews::Source;
using test::FakeHttpResponse;

namespace {

// This only starts like a PNG. The tests compare the bytes and do not decode them, and one route
// even sends them as image/jpeg.
const QByteArray kPicture = QByteArrayLiteral("\x89PNG picture bytes");

// Two HTTPS servers share one certificate and are told apart by host name: the first is addressed
// by its base URL, the second as localhost. That lets the tests redirect between hosts and shut
// out one host while the other stays readable.
class HeadlineArtworkLoaderTest : public test::TempHomeTest {
protected:
    HeadlineArtworkLoaderTest()
    {
        // The members are initialised before this body runs, so "saved" already holds the
        // untouched configuration. The test certificate goes into a copy.
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(certificate.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        first = std::make_unique<test::FakeHttpServer>(certificate.certificate, certificate.key);
        second = std::make_unique<test::FakeHttpServer>(certificate.certificate, certificate.key);
    }
    // The default configuration belongs to the whole process, so it is put back for the tests that
    // follow.
    ~HeadlineArtworkLoaderTest() override { QSslConfiguration::setDefaultConfiguration(saved); }

    QString onFirst(const QString &path) const { return first->baseUrl().toString() + path; }
    QString onSecond(const QString &path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(second->port()).arg(path);
    }
    // The fetch time is fixed, so two items with the same headline have the same identity and
    // share what the loader remembers. Tests that need independent lookups must pass different
    // headlines.
    static AIService::ArtistNews item(QList<Source> sources, const QString &headline = QStringLiteral("On tour"))
    {
        return {.artist = QStringLiteral("Artist One"),
            .headline = headline,
            .sources = std::move(sources),
            .fetched = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)};
    }
    // The outer optional says whether the lookup ended, the inner one whether it found a picture.
    // A lookup that hangs also returns nullopt here, but has already failed the test.
    std::optional<QByteArray> artwork(const AIService::ArtistNews &news, CancellationToken cancel = {})
    {
        const auto result = test::runToEnd(loader.artwork(news, std::move(cancel)));
        EXPECT_TRUE(result.has_value()) << "the lookup never ended";
        return result.value_or(std::nullopt);
    }
    // Counts both servers, so a request that went to the wrong host is noticed as well.
    qsizetype requestCount() const { return first->requests().size() + second->requests().size(); }

    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    const test::TestCertificate certificate = test::makeLoopbackCertificate();
    std::unique_ptr<test::FakeHttpServer> first;
    std::unique_ptr<test::FakeHttpServer> second;
    // From here on the order of declaration matters: the features are built over the defaults, the
    // session over the features and the clock, and the loader over the session.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    // The second argument is the news feed's host, whose pages are not read. This name matches
    // neither server, so both can serve pages.
    Loader loader {session, QStringLiteral("news.aggregator.invalid")};
};

FakeHttpResponse html(const QByteArray &body, int status = 200)
{
    return {status, {{"Content-Type", "text/html; charset=utf-8"}}, body};
}

} // namespace

// The first source fails, the second redirects to another host whose page
// names a relative picture: that host's picture is fetched and kept; the third
// and fourth sources are never asked, nor is anything asked a second time.
TEST_F(HeadlineArtworkLoaderTest, TakesTheFirstPictureAPageDeclaresAfterRedirectsAndKeepsIt)
{
    first->route("GET", "/one", html("gone", 404));
    first->route("GET", "/two", test::FakeHttpResponse::redirect(onSecond(QStringLiteral("/story")).toUtf8()));
    // Status 206 is the partial answer to a range request and has to count as success. The
    // description tag comes first and must be passed over, and the tag that matters is in upper
    // case.
    second->route("GET", "/story",
        html("<html><head><meta name=\"description\" content=\"x\">\n"
             "<META PROPERTY=\"og:image\" CONTENT=\"/img/a.jpg?x=1&amp;y=2\"></head></html>",
            206));
    second->route("GET", "/img/a.jpg", test::FakeHttpResponse::image(kPicture, "image/jpeg"));
    const AIService::ArtistNews news
        = item({{"One", onFirst(QStringLiteral("/one"))}, {"Two", onFirst(QStringLiteral("/two"))},
            {"Three", onFirst(QStringLiteral("/three"))}, {"Four", onFirst(QStringLiteral("/four"))}});

    EXPECT_EQ(artwork(news), kPicture);
    const QList<test::RecordedRequest> asked = first->requests();
    // Exactly /one and /two: the lookup stops at the first picture, so /three and /four do not
    // appear.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].path, "/one");
    EXPECT_EQ(asked[0].headers.value("accept"), "text/html,application/xhtml+xml");
    // Both ends are inclusive, so this asks for the first 524,288 bytes, which is 512 KiB.
    EXPECT_EQ(asked[0].headers.value("range"), "bytes=0-524287");
    EXPECT_EQ(asked[1].path, "/two");
    const QList<test::RecordedRequest> redirected = second->requests();
    ASSERT_EQ(redirected.size(), 2);
    EXPECT_EQ(redirected[0].path, "/story");
    // The relative address is resolved against the page reached after the redirect, not the one
    // first asked for, and its "&amp;" is decoded.
    EXPECT_EQ(redirected[1].target, "/img/a.jpg?x=1&y=2");
    EXPECT_EQ(redirected[1].headers.value("accept"), "image/*");

    EXPECT_EQ(artwork(news), kPicture);
    // Two requests on each host make 4. The second lookup added none, so it was answered from
    // memory.
    EXPECT_EQ(requestCount(), 4);
}

// Each source that cannot give a picture: the item becomes a miss, and asking
// again sends nothing.
TEST_F(HeadlineArtworkLoaderTest, SourcesThatGiveNoPictureAreRememberedAsMisses)
{
    const QByteArray tag = "<meta property=\"og:image\" content=\"" + onFirst("/img/p.png").toUtf8() + "\">";
    QByteArray late(3'000'000, ' ');
    // Replaces as many bytes as the tag has, so the page stays at 3,000,000 bytes and the tag
    // starts at 700,000, past the part that is read.
    late.replace(700'000, tag.size(), tag);
    // The tag stands at the very front, so only the page's size can be the reason for the miss.
    first->route("GET", "/big", html(tag + QByteArray(5'000'000, ' ')));
    first->route("GET", "/late", html(late));
    // The address looks fine, so the picture is asked for and turned down only when it arrives as
    // HTML; that is why this case counts 2 requests.
    first->route("GET", "/as-html", html("<meta name=\"twitter:image\" content=\"/img/page.html\">"));
    first->route("GET", "/img/page.html", html("<html></html>"));
    // An http picture is refused by its address alone: the page is the one request.
    first->route("GET", "/to-plain", html("<meta property=\"og:image\" content=\"http://127.0.0.1/img/p.png\">"));
    first->route("GET", "/img/p.png", test::FakeHttpResponse::image(kPicture));
    const QString plainPage = QStringLiteral("http://127.0.0.1:%1/big").arg(first->port());
    struct Case {
        const char *name;
        QList<Source> sources;
        qsizetype requests;
    };
    // The last column is the number of requests the first lookup sends. A 0 means that the source
    // was ruled out before anything went out.
    const Case cases[] = {
        {"no sources", {}, 0},
        {"a page of 5 MB", {{"Big", onFirst("/big")}}, 1},
        {"a tag past 600,000 bytes", {{"Late", onFirst("/late")}}, 1},
        {"a picture sent as HTML", {{"Html", onFirst("/as-html")}}, 2},
        {"an http picture", {{"Plain", onFirst("/to-plain")}}, 1},
        {"an http page", {{"Plain", plainPage}}, 0},
        {"not an address", {{"Broken", QStringLiteral("https://exa mple.com/")}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name becomes the headline and so part of the item's key. With a shared
        // headline the first miss would answer for all the later cases.
        const AIService::ArtistNews news = item(c.sources, QString::fromLatin1(c.name));
        const qsizetype before = requestCount();
        EXPECT_EQ(artwork(news), std::nullopt);
        EXPECT_EQ(requestCount() - before, c.requests);
        // The repeated lookup must leave the count where it was: a miss is remembered just as a
        // picture is.
        EXPECT_EQ(artwork(news), std::nullopt);
        EXPECT_EQ(requestCount() - before, c.requests);
    }

    // Pages on the news feed's own host are never read.
    first->route("GET", "/article", html(tag));
    // Written in mixed case while the address says localhost, so the host comparison has to ignore
    // case.
    Loader aggregated(session, QStringLiteral("LocalHost"));
    const qsizetype before = requestCount();
    const auto none = test::runToEnd(aggregated.artwork(item({{"Feed", onSecond("/article")}}, "Feed")));
    // Tells a lookup that never ended from one that ended without a picture.
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, std::nullopt);
    EXPECT_EQ(requestCount(), before);
    // The same loader does read a page that declares the same picture on the other host, so it was
    // the host that ruled out the page above.
    EXPECT_EQ(test::runToEnd(aggregated.artwork(item({{"Page", onFirst("/article")}}, "Page"))), kPicture);
}

// A lookup broken off while its last page loads is not a miss: the next
// request asks again and finds the picture.
TEST_F(HeadlineArtworkLoaderTest, ACancelledLookupIsTriedAgain)
{
    FakeHttpResponse slow = html("<meta property=\"og:image\" content=\"/img/p.png\">");
    // Long enough for the cancellation below to arrive while the page is still awaited.
    slow.delayMs = 2000;
    first->route("GET", "/slow", slow);
    first->route("GET", "/img/p.png", test::FakeHttpResponse::image(kPicture));
    const AIService::ArtistNews news = item({{"Slow", onFirst("/slow")}});

    CancellationSource cancel;
    // Nested as in the fixture's helper: the outer optional is filled when the lookup ends, the
    // inner one holds the picture if there is one.
    const auto result = std::make_shared<std::optional<std::optional<QByteArray>>>();
    QCoro::Task<> running = test::detail::keepResult(loader.artwork(news, cancel.token()), result);
    // Cancelling before the request is out would test a lookup that had not begun its page.
    ASSERT_TRUE(first->waitForRequests(1));
    cancel.cancel();
    VELMO_TRY_VERIFY(result->has_value(), 5000);
    EXPECT_EQ(**result, std::nullopt);

    EXPECT_EQ(artwork(news), kPicture);
    // The page that was broken off, the page again and the picture make 3.
    EXPECT_EQ(first->requests().size(), 3);
}

// The item's identity, with the fetch time in its shortest exact form.
TEST(HeadlineArtworkKey, WritesTheSecondsInTheirShortestExactForm)
{
    // Whole seconds keep one decimal, as in "1700000000.0", and zeros at the end of a fraction are
    // dropped: 250 milliseconds give ".25", not ".250".
    const struct {
        qint64 milliseconds;
        const char *key;
    } cases[] = {
        {1'700'000'000'000, "A|Big news|1700000000.0"},
        {1'700'000'000'250, "A|Big news|1700000000.25"},
        {1'700'000'000'123, "A|Big news|1700000000.123"},
        {0, "A|Big news|0.0"},
    };
    for (const auto &c : cases) {
        // Artist and headline are all that is set besides the time; the key consists of these
        // three, joined by bars.
        AIService::ArtistNews news {.artist = QStringLiteral("A"), .headline = QStringLiteral("Big news")};
        news.fetched = QDateTime::fromMSecsSinceEpoch(c.milliseconds, Qt::UTC);
        EXPECT_EQ(Loader::artworkKey(news), QString::fromLatin1(c.key));
    }
}

// Which meta tag gives the picture, and how its attributes are read.
TEST(HeadlineArtworkPage, TakesTheFirstTagWithAnImageKeyAndAQuotedContent)
{
    // The base has a directory so that the two relative forms differ: "a.png" lands in /news/,
    // "/b.png" at the root.
    const QUrl base(QStringLiteral("https://site.example/news/story.html"));
    // The first usable tag wins, whichever image key it has, and og:image:secure_url is not such a
    // key. An unquoted or blank content gives nothing. Double quotes are allowed inside single
    // ones. Of the entities shown, the quote, the apostrophe and the ampersand are decoded, while
    // "&lt;" stays as it is written. Blanks and line breaks around the address are cut off.
    const struct {
        const char *page;
        const char *image; // none: nullptr
    } cases[] = {
        {R"(<META NAME="TWITTER:IMAGE" CONTENT="a.png"><meta property="og:image" content="/b.png">)",
            "https://site.example/news/a.png"},
        {R"(<meta property="og:image:secure_url" content="/a.png"><meta property="og:image:url" content="/b.png">)",
            "https://site.example/b.png"},
        // The property is the one examined; the name is not.
        {R"(<meta property="og:title" name="twitter:image" content="/a.png">)", nullptr},
        // "data-content" counts as "content": the first one in the tag wins.
        {R"(<meta data-content="/a.png" property="og:image" content="/b.png">)", "https://site.example/a.png"},
        {R"(<meta property='og:image' content='/say "cheese".png'>)", "https://site.example/say%20%22cheese%22.png"},
        {R"(<meta property="og:image" content=/a.png>)", nullptr},
        {R"(<meta property="og:image" content="  ">)", nullptr},
        {R"(<meta property="og:image" content="/a.png?q=&quot;x&#39;&amp;r=&lt;">)",
            "https://site.example/a.png?q=%22x'&r=&lt;"},
        {"<meta\nproperty=\"og:image\"\ncontent=\"\n https://cdn.example/x.jpg?a=1&amp;b=2 \">",
            "https://cdn.example/x.jpg?a=1&b=2"},
        {R"(<link rel="image_src" href="/a.png">)", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const std::optional<QUrl> image = Loader::metaImageURL(QString::fromUtf8(c.page), base);
        // A missing image turns into an empty URL here, so the comparison fails with a message
        // instead of reading an empty optional.
        if (c.image)
            EXPECT_EQ(image.value_or(QUrl()).toString(QUrl::FullyEncoded), QString::fromLatin1(c.image));
        else
            EXPECT_EQ(image, std::nullopt);
    }
    // The order of the names asked for decides, not their order in the tag: property is read
    // although name stands before it. Blanks around the equals sign are accepted.
    EXPECT_EQ(Loader::attributeValue({QStringLiteral("property"), QStringLiteral("name")},
                  QStringLiteral(R"(<meta name="og:image" property = 'x'>)")),
        QStringLiteral("x"));
    // The dot in the name is meant literally; read as a pattern it would match "axb".
    EXPECT_EQ(Loader::attributeValue({QStringLiteral("a.b")}, QStringLiteral(R"(<meta axb="1">)")), std::nullopt);
}
