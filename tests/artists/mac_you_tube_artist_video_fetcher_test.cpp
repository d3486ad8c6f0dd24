// The real lookup against fake web and image hosts on loopback, through the
// video service.
#include "tests/artists/video_service_fixture.h"

#include "tests/support/fake_http_server.h"
#include "tests/support/test_files.h"
#include "velmo/artists/mac_you_tube_artist_video_fetcher.h"
#include "velmo/library/name_keys.h"
#include "velmo/online/online_endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

using namespace velmo;
using test::FakeHttpResponse;
using test::noisyImage;

namespace {

const QString kNovaLane = QStringLiteral("Nova Lane");

// Builds one video entry through Qt's JSON classes, which escape quotes and other special
// characters in the title and byline.
QByteArray rendererOf(
    const QByteArray &id, const QByteArray &title, const QByteArray &byline, const QList<QByteArray> &thumbnails = {})
{
    QJsonArray items;
    // The widths fall by 100 from 1000 while the height stays 100, giving areas of 100000, 90000,
    // 80000 and so on. Thumbnails are sorted by area, so the order of the list passed in is the
    // order in which they are tried. Ten is the most that keep a width above zero.
    int width = 1000;
    for (const QByteArray &url : thumbnails) {
        items.append(QJsonObject {{"url", QString::fromUtf8(url)}, {"width", width}, {"height", 100}});
        width -= 100;
    }
    const QJsonObject object {{"videoId", QString::fromUtf8(id)},
        {"title", QJsonObject {{"simpleText", QString::fromUtf8(title)}}},
        {"ownerText", QJsonObject {{"runs", QJsonArray {QJsonObject {{"text", QString::fromUtf8(byline)}}}}}},
        {"thumbnail", QJsonObject {{"thumbnails", items}}}};
    // The outer braces make every entry a complete object, so that entries can be joined into a
    // list.
    return "{\"videoRenderer\":" + QJsonDocument(object).toJson(QJsonDocument::Compact) + "}";
}

// A results page: the video objects inside the page's script.
QByteArray page(const QList<QByteArray> &renderers)
{
    QByteArray joined;
    for (const QByteArray &renderer : renderers)
        joined += (joined.isEmpty() ? "" : ",") + renderer;
    return "<html><script>var ytInitialData = {\"contents\":[" + joined + "]};</script></html>";
}

// Puts the real fetcher into the service fixture, with one loopback server standing for both
// hosts. Searches and thumbnails are told apart by path alone: "/results" and "/vi/...".
class MacYouTubeArtistVideoFetcherTest : public test::VideoServiceFixture {
protected:
    // The addresses are known only once the server exists, so the endpoints are created in the
    // constructor's body and kept in a pointer.
    MacYouTubeArtistVideoFetcherTest()
    {
        OnlineEndpoints::Addresses addresses;
        addresses.videoWebHost = server.baseUrl().toString();
        addresses.videoImageHost = server.baseUrl().toString();
        endpoints = std::make_unique<OnlineEndpoints>(addresses);
    }

    // Hands the service the real lookup in place of the scripted one, while queue, clock and cache
    // folder remain the fixture's.
    MacArtistVideoService &makeReal()
    {
        return make(std::make_unique<MacYouTubeArtistVideoFetcher>(session, *endpoints));
    }

    // A full address on the fake server, for thumbnails that a page names itself.
    QByteArray own(const char *path) const { return server.baseUrl().toString().toUtf8() + path; }

    // Request paths in order of arrival and without the query, so a search appears simply as
    // "/results".
    QList<QByteArray> paths() const
    {
        QList<QByteArray> list;
        for (const test::RecordedRequest &request : server.requests())
            list.append(request.path);
        return list;
    }

    test::FakeHttpServer server;
    std::unique_ptr<OnlineEndpoints> endpoints;
};

} // namespace

TEST(MacYouTubeArtistVideoFetcher, AddressesOfThisBuild)
{
    const OnlineEndpoints build = OnlineEndpoints::ofBuild();
    EXPECT_EQ(build.videoWebHost(), QUrl("https://www.youtube.com"));
    EXPECT_EQ(build.videoImageHost(), QUrl("https://i.ytimg.com"));
    // The name is trimmed, put in quotation marks and fully escaped. A bare "&" would end the
    // search parameter early, and the rest of the name would be lost.
    EXPECT_EQ(MacYouTubeArtistVideoFetcher::searchURL(build.videoWebHost(), " AC/DC & Co "),
        QUrl("https://www.youtube.com/results?search_query=%22AC%2FDC%20%26%20Co%22%20official%20music%20video&hl=en"));
    // An id that would change the path stays one segment.
    EXPECT_EQ(MacYouTubeArtistVideoFetcher::thumbnailAddresses(build.videoImageHost(), "ab/../?x#1234", {}),
        QList<QUrl>({QUrl("https://i.ytimg.com/vi/ab%2F..%2F%3Fx%231234/hq720.jpg")}));
    // Without an image host there is no address to build, so the list is empty.
    EXPECT_TRUE(MacYouTubeArtistVideoFetcher::thumbnailAddresses(QUrl(), "AAAAAAAAAAA", {}).isEmpty());
}

// The page with the 285, 182 and 180 candidates: the 285 video is recorded
// with the served thumbnail, in the file's own shape.
TEST_F(MacYouTubeArtistVideoFetcherTest, RecordsTheBestVideo)
{
    const QByteArray jpeg = noisyImage(11);
    // The best video comes last on the page, so taking the first usable one would fail the test.
    server.route("GET", "/results",
        FakeHttpResponse::text(
            page({rendererOf("LIVEVIDEO01", "Nova Lane - Glass Harbour (Live at the Park)", "Park Stage"),
                rendererOf("OFFICIAL001", "Glass Harbour (Official Video)", "Nova Lane"),
                rendererOf("BESTVIDEO01", "Nova Lane - Glass Harbour (Official Music Video)", "Nova Lane")})));
    server.route("GET", "/vi/BESTVIDEO01/hq720.jpg", FakeHttpResponse::image(jpeg, "image/jpeg"));
    MacArtistVideoService &videos = makeReal();
    videos.refresh({" Nova Lane "}, true);
    ASSERT_TRUE(drain());

    // One search and one thumbnail, nothing more: once hq720 delivers a picture no other address
    // is tried. The two requests are read by index below, so a wrong count must stop the test.
    ASSERT_EQ(server.requests().size(), 2);
    const test::RecordedRequest search = server.requests().at(0);
    const QUrlQuery query(QUrl(QString::fromUtf8(search.target)).query());
    // The comparison covers the order of the parameters too. The artist arrives without the outer
    // blanks passed to refresh.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
        (QList<QPair<QString, QString>> {{"search_query", "\"Nova Lane\" official music video"}, {"hl", "en"}}));
    EXPECT_EQ(search.headers.value("user-agent"), MacYouTubeArtistVideoFetcher::kUserAgent);
    EXPECT_EQ(search.headers.value("accept-language"), "en-AU,en;q=0.9");
    const test::RecordedRequest thumbnail = server.requests().at(1);
    EXPECT_EQ(thumbnail.path, "/vi/BESTVIDEO01/hq720.jpg");
    EXPECT_EQ(thumbnail.headers.value("accept"), "image/avif,image/webp,image/apng,image/*,*/*;q=0.8");

    // The file is named after the folded key, not after the name as written, so all spellings of
    // an artist lead to the same thumbnail.
    const QString file = stableFileKey("nova lane") + ".jpg";
    EXPECT_EQ(test::readFile(path(file)), jpeg);
    const QJsonObject saved = QJsonDocument::fromJson(test::readFile(path("videos.json"))).object();
    // Qt returns the keys of a JSON object sorted, so the expected lists are alphabetical whatever
    // the order of writing.
    EXPECT_EQ(saved.keys(), QStringList({"misses", "videos"}));
    EXPECT_TRUE(saved.value("misses").toObject().isEmpty());
    EXPECT_EQ(saved.value("videos").toObject().keys(), QStringList {"nova lane"});
    const QJsonObject entry = saved.value("videos").toObject().value("nova lane").toObject();
    EXPECT_EQ(entry.keys(), QStringList({"artist", "fetched", "thumbnailFile", "title", "videoID"}));
    EXPECT_EQ(entry.value("artist").toString(), kNovaLane);
    EXPECT_EQ(entry.value("videoID").toString(), "BESTVIDEO01");
    EXPECT_EQ(entry.value("title").toString(), "Nova Lane - Glass Harbour (Official Music Video)");
    EXPECT_EQ(entry.value("thumbnailFile").toString(), file);
    // Exact equality of the two doubles holds because the time comes from the test's clock, which
    // has not moved since the video was recorded.
    EXPECT_EQ(entry.value("fetched").toDouble(), clock.now().sinceReference());
}

// hq720 answers 404 and the largest own thumbnail 1000 bytes: the next one
// is kept. An empty title becomes "<artist> on YouTube".
TEST_F(MacYouTubeArtistVideoFetcherTest, ThumbnailFallbacks)
{
    const QByteArray third = noisyImage(12);
    // The three own thumbnails get widths of 1000, 900 and 800, so they are tried as large,
    // medium, small.
    server.route("GET", "/results",
        FakeHttpResponse::text(page({rendererOf(
            "NOTITLE0001", "", "Nova Lane", {own("/own/large.jpg"), own("/own/medium.jpg"), own("/own/small.jpg")})})));
    server.route("GET", "/vi/NOTITLE0001/hq720.jpg", FakeHttpResponse::text("gone", 404));
    // The first 1000 bytes of a real picture: the answer is a success with an image type and is
    // refused all the same.
    server.route("GET", "/own/large.jpg", FakeHttpResponse::image(third.left(1000), "image/jpeg"));
    server.route("GET", "/own/medium.jpg", FakeHttpResponse::image(third, "image/jpeg"));
    server.route("GET", "/own/small.jpg", FakeHttpResponse::image(noisyImage(13), "image/jpeg"));
    MacArtistVideoService &videos = makeReal();
    videos.refresh({kNovaLane}, true);
    ASSERT_TRUE(drain());

    // The small thumbnail is served too but is missing here, because the search stops at the first
    // one that is good enough.
    EXPECT_EQ(
        paths(), QList<QByteArray>({"/results", "/vi/NOTITLE0001/hq720.jpg", "/own/large.jpg", "/own/medium.jpg"}));
    ASSERT_TRUE(videos.video(kNovaLane));
    EXPECT_EQ(videos.video(kNovaLane)->title, "Nova Lane on YouTube");
    EXPECT_EQ(test::readFile(path(videos.video(kNovaLane)->thumbnailFile)), third);
}

// A thumbnail in WebP is kept as it came.
TEST_F(MacYouTubeArtistVideoFetcherTest, WebPThumbnail)
{
    const QByteArray webp = noisyImage(15, "WEBP");
    // Answers of 1000 bytes are refused, so a smaller test picture would make this fail for a
    // reason that has nothing to do with WebP.
    ASSERT_GT(webp.size(), 1000);
    // The byline is empty, so the title alone has to match the artist.
    server.route("GET", "/results", FakeHttpResponse::text(page({rendererOf("WEBPVIDEO01", "Nova Lane - Song", "")})));
    server.route("GET", "/vi/WEBPVIDEO01/hq720.jpg", FakeHttpResponse::image(webp, "image/webp"));
    MacArtistVideoService &videos = makeReal();
    videos.refresh({kNovaLane}, true);
    ASSERT_TRUE(drain());
    ASSERT_TRUE(videos.video(kNovaLane));
    // Equal bytes show that the picture was not converted on its way to disk.
    EXPECT_EQ(test::readFile(path(videos.video(kNovaLane)->thumbnailFile)), webp);
}

// Every failure is a miss: no thumbnail that answers (404, 1000 bytes, no
// image), an error status, a page without a usable candidate.
TEST_F(MacYouTubeArtistVideoFetcherTest, FailuresAreMisses)
{
    // One handler answers everything. Alpha finds a video without a usable thumbnail, Bravo gets
    // an error status, and Cobalt gets a page whose only video belongs to someone else.
    server.setHandler([this](const test::RecordedRequest &request) {
        // The decoded search text begins with the artist in quotation marks, which is how the
        // branches below recognise who is being looked up.
        const QString artist = QUrlQuery(QUrl(QString::fromUtf8(request.target)).query())
                                   .queryItemValue("search_query", QUrl::FullyDecoded);
        if (request.path == "/results" && artist.startsWith("\"Alpha\""))
            return FakeHttpResponse::text(page(
                {rendererOf("ALPHAVIDEO1", "Alpha - Song", "Alpha", {own("/own/short.jpg"), own("/own/text.jpg")})}));
        if (request.path == "/results" && artist.startsWith("\"Bravo\""))
            return FakeHttpResponse::text("busy", 503);
        if (request.path == "/results")
            return FakeHttpResponse::text(page({rendererOf("OTHERVIDEO1", "Someone Else - Song", "Someone")}));
        if (request.path == "/own/short.jpg")
            return FakeHttpResponse::image(noisyImage(14).left(1000), "image/jpeg");
        // Long enough to pass the size check and labelled as a JPEG, but the content does not
        // decode as a picture.
        if (request.path == "/own/text.jpg")
            return FakeHttpResponse::image(QByteArray(2000, 'x'), "image/jpeg");
        return FakeHttpResponse::text("not found", 404);
    });
    MacArtistVideoService &videos = makeReal();
    videos.refresh({"Alpha", "Bravo", "Cobalt"}, true);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(videos.videos().isEmpty());
    EXPECT_EQ(videos.misses().size(), 3);
    EXPECT_EQ(paths().count("/results"), 3);
    // Three searches plus Alpha's three thumbnail attempts: hq720, the short one and the text.
    // Bravo and Cobalt never get as far as a thumbnail.
    EXPECT_EQ(paths().size(), 6);
}

// Online features turned off while three artists wait: the lookup in flight
// is refused, nothing more is sent, nobody gets a miss; on again, a refresh
// looks all four up.
TEST_F(MacYouTubeArtistVideoFetcherTest, OnlineFeaturesOffWhileArtistsWait)
{
    bool slow = true;
    server.setHandler([&slow](const test::RecordedRequest &request) {
        FakeHttpResponse response = FakeHttpResponse::text("no videos here", request.path == "/results" ? 200 : 404);
        // Only the first request is held back. Its delay of 10 seconds is longer than the 5
        // seconds waited below, so the worker can end in time only because the lookup was broken
        // off, not because the answer came.
        if (std::exchange(slow, false))
            response.delayMs = 10'000;
        return response;
    });
    MacArtistVideoService &videos = makeReal();
    videos.refresh({"Alpha", "Bravo", "Cobalt", "Delta"}, true);
    // Makes sure the first search has reached the server before the switch is turned off.
    // Otherwise the test might cover a lookup that never started.
    ASSERT_TRUE(server.waitForRequests(1));
    online.setEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videos.isWorking(); }, 5000));
    // Leaves time for a stray request to show up before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(videos.misses().isEmpty());
    EXPECT_TRUE(videos.queuedArtists().isEmpty());

    online.setEnabled(true);
    videos.refresh({"Alpha", "Bravo", "Cobalt", "Delta"}, true);
    ASSERT_TRUE(drain());
    // The broken-off search plus four new ones. The page holds no video, so no thumbnail is
    // requested and each artist costs one request and ends as a miss.
    EXPECT_EQ(server.requests().size(), 5);
    EXPECT_EQ(videos.misses().size(), 4);
}
