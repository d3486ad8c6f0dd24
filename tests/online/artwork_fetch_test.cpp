// Image download and data fetch against the fake, waits on the manual clock.
#include "tests/online/online_fixture.h"

#include "velmo/library/artwork_acceptance.h"

#include <QTemporaryFile>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

const QByteArray kImage = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'p');

FakeHttpResponse withRetryAfter(int status, const QByteArray &retryAfter)
{
    FakeHttpResponse response = FakeHttpResponse::text("busy", status);
    response.headers.append({"Retry-After", retryAfter});
    return response;
}

class ArtworkFetchTest : public test::OnlineFixture {
protected:
    // Answers /image with the given replies in turn, the last one ever after.
    void answerInTurn(QList<FakeHttpResponse> replies)
    {
        server.setHandler([replies, next = std::make_shared<int>(0)](const test::RecordedRequest &) {
            return replies.value(std::min<int>((*next)++, int(replies.size()) - 1));
        });
    }
};

} // namespace

// What each operation accepts from a 2xx reply, and the replies that end a
// call at once.
TEST_F(ArtworkFetchTest, AcceptedRepliesAndRepliesThatEndAtOnce)
{
    struct Case {
        const char *name;
        FakeHttpResponse reply;
        std::optional<QByteArray> image;
        std::optional<QByteArray> data;
    };
    const Case cases[] = {
        {"an image", FakeHttpResponse::image(kImage, "image/png"), kImage, kImage},
        {"an error page", FakeHttpResponse {200, {{"Content-Type", "text/html; charset=utf-8"}}, "<html/>"},
            std::nullopt, QByteArray("<html/>")},
        {"no type", FakeHttpResponse {200, {}, kImage}, std::nullopt, kImage},
        {"an empty body", FakeHttpResponse::image({}, "image/jpeg"), std::nullopt, std::nullopt},
        {"not found", FakeHttpResponse::text("missing", 404), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/image", c.reply);
        const qsizetype before = server.requests().size();
        std::vector<double> waits;
        const QUrl url = at("/image");
        EXPECT_EQ(run(client.downloadImage(url, automatic), &waits), c.image);
        EXPECT_EQ(run(client.fetchData(url, automatic), &waits), c.data);
        EXPECT_TRUE(waits.empty());
        EXPECT_EQ(server.requests().size() - before, 2);
    }
}

// 429 and 5xx replies are retried up to three requests in all, after the
// Retry-After seconds when that is plain decimal, else attempt + 1, within
// 1 to 5 s; a broken connection after 1 s and 2 s.
TEST_F(ArtworkFetchTest, RetriesWaitAsTheServerAsksWithinOneToFiveSeconds)
{
    const FakeHttpResponse image = FakeHttpResponse::image(kImage);
    struct Case {
        const char *name;
        QList<FakeHttpResponse> replies;
        std::vector<double> waits;
        bool image;
    };
    const Case cases[] = {
        {"502, then the image", {FakeHttpResponse::text("bad gateway", 502), image}, {1}, true},
        {"after 3", {withRetryAfter(503, "3"), image}, {3}, true},
        {"after 60", {withRetryAfter(429, "60"), image}, {5}, true},
        {"after 0", {withRetryAfter(500, "0"), image}, {1}, true},
        {"after 2.5", {withRetryAfter(500, "2.5"), image}, {2.5}, true},
        {"inf", {withRetryAfter(503, "inf"), withRetryAfter(503, "inf"), image}, {1, 2}, true},
        {"1e3", {withRetryAfter(503, "1e3"), withRetryAfter(503, "1e3"), image}, {1, 2}, true},
        {"a date", {withRetryAfter(503, "Wed, 21 Oct 2015 07:28:00 GMT"), image}, {1}, true},
        {"three 503s", {FakeHttpResponse::text("down", 503)}, {1, 2}, false},
        {"dropped connections", {FakeHttpResponse::dropped()}, {1, 2}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerInTurn(c.replies);
        const qsizetype before = server.requests().size();
        std::vector<double> waits;
        const QUrl url = at("/image");
        const std::optional<QByteArray> bytes = run(client.downloadImage(url, automatic), &waits);
        EXPECT_EQ(bytes.has_value(), c.image);
        EXPECT_EQ(waits, c.waits);
        const qsizetype requests = server.requests().size() - before;
        if (c.replies.first().drop)
            EXPECT_GE(requests, 3); // the HTTP stack may resend once on a closed connection
        else
            EXPECT_EQ(requests, qsizetype(c.waits.size() + 1));
    }
}

// Retry-After counts only as plain digits with an optional fraction.
TEST(RetryDelay, PlainDecimalSecondsWithinOneToFive)
{
    struct Case {
        QByteArray retryAfter;
        int attempt;
        double delay;
    };
    const Case cases[] = {
        {"3", 0, 3},
        {"2.5", 1, 2.5},
        {"60", 0, 5},
        {"0", 1, 1},
        {"0.2", 0, 1},
        {"inf", 1, 2},
        {"1e3", 1, 2},
        {" 3", 1, 2},
        {"3 ", 1, 2},
        {"-1", 0, 1},
        {"+3", 1, 2},
        {"3.", 1, 2},
        {"", 1, 2},
        {"Wed, 21 Oct 2015 07:28:00 GMT", 1, 2},
        {"99999999999999999999999", 0, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.retryAfter.toStdString());
        EXPECT_EQ(ArtworkService::retryDelay(c.retryAfter, c.attempt), c.delay);
    }
}

// A body over its limit is a refused reply: never retried. An image may be
// as large as the library's artwork limit, other bodies 8 MiB.
TEST_F(ArtworkFetchTest, BodiesOverTheirLimitAreNotRetried)
{
    server.route("GET", "/large", FakeHttpResponse::image(QByteArray(40 * 1024 * 1024, 'x'), "image/jpeg"));
    const QUrl large = at("/large");
    EXPECT_EQ(run(client.downloadImage(large, automatic)), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1);

    FakeHttpResponse growing = FakeHttpResponse::text(QByteArray(9 * 1024 * 1024, 'j'));
    growing.closeDelimited = true;
    server.route("GET", "/growing", growing);
    const QUrl growingURL = at("/growing");
    EXPECT_EQ(run(client.fetchData(growingURL, automatic)), std::nullopt);
    EXPECT_EQ(server.requests().size(), 2);

    const QByteArray largest(int(ArtworkAcceptance::kMaxBytes), 'y');
    server.route("GET", "/largest", FakeHttpResponse::image(largest, "image/jpeg"));
    const QUrl largestURL = at("/largest");
    EXPECT_EQ(run(client.downloadImage(largestURL, automatic)).value_or(QByteArray()).size(), largest.size());
}

// Addresses other than http(s) give nothing and open nothing.
TEST_F(ArtworkFetchTest, NonWebAddressesGiveNothing)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(kImage);
    file.flush();
    for (const QUrl &url : {QUrl::fromLocalFile(file.fileName()), QUrl(QStringLiteral("file:///etc/passwd")),
             QUrl(QStringLiteral("data:image/png;base64,iVBORw0KGgo="))}) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_EQ(run(client.downloadImage(url, automatic)), std::nullopt);
        EXPECT_EQ(run(client.fetchData(url, automatic)), std::nullopt);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// Offline, an automatic call sends nothing and returns at once; a person's
// goes out. Turning online off during a retry wait ends the call; so does a
// cancel, and nothing more is sent.
TEST_F(ArtworkFetchTest, OfflineAndCancelledCallsStopAtOnce)
{
    answerInTurn({FakeHttpResponse::text("down", 503), FakeHttpResponse::image(kImage)});
    const QUrl url = at("/image");
    online.setEnabled(false);
    std::vector<double> waits;
    EXPECT_EQ(run(client.downloadImage(url, automatic), &waits), std::nullopt);
    EXPECT_TRUE(server.requests().isEmpty());
    const NetworkCall byHand {RequestOrigin::userStarted, {}};
    EXPECT_EQ(run(client.downloadImage(url, byHand), &waits), kImage);
    EXPECT_EQ(waits, std::vector<double> {1});
    EXPECT_EQ(server.requests().size(), 2);

    online.setEnabled(true);
    struct Stop {
        const char *name;
        std::function<void(CancellationSource &)> stop;
    };
    for (const Stop &s : {Stop {"online off", [this](CancellationSource &) { online.setEnabled(false); }},
             Stop {"cancelled", [](CancellationSource &source) { source.cancel(); }}}) {
        SCOPED_TRACE(s.name);
        online.setEnabled(true);
        answerInTurn({FakeHttpResponse::text("down", 503), FakeHttpResponse::image(kImage)});
        const qsizetype before = server.requests().size();
        CancellationSource source;
        const NetworkCall call {RequestOrigin::automatic, source.token()};
        auto result = std::make_shared<std::optional<std::optional<QByteArray>>>();
        [](ArtworkService::Client &client, QUrl url, NetworkCall call,
            std::shared_ptr<std::optional<std::optional<QByteArray>>> result) -> QCoro::Task<> {
            *result = co_await client.downloadImage(url, call);
        }(client, url, call, result);
        ASSERT_TRUE(QTest::qWaitFor([this] { return clock.pendingTimers() == 1; }));
        s.stop(source);
        ASSERT_TRUE(QTest::qWaitFor([&result] { return result->has_value(); }));
        EXPECT_EQ(**result, std::nullopt);
        clock.advance(10);
        QTest::qWait(50);
        EXPECT_EQ(server.requests().size() - before, 1);
    }
}
