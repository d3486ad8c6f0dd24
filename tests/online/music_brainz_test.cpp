// MusicBrainz release groups and Cover Art Archive candidates against
// recorded answers; the request gate on the manual clock and in real time.
#include "tests/online/online_fixture.h"

#include "velmo/online/candidate_matching.h"

using namespace velmo;
using test::FakeHttpResponse;

namespace {

class MusicBrainzTest : public test::OnlineFixture {
protected:
    QList<MBReleaseGroup> releaseGroups(std::vector<double> *waits = nullptr)
    {
        const QString query = QStringLiteral("Harbour Road");
        const int limit = 10;
        return run(client.musicBrainzReleaseGroups(query, limit, automatic), waits);
    }

    // Lets the gate go quiet: the next request may start at once.
    void pause() { clock.advance(10); }
};

QStringList ids(const QList<ArtworkCandidate> &candidates)
{
    QStringList list;
    for (const ArtworkCandidate &c : candidates)
        list.append(c.id);
    return list;
}

void expectWaits(const std::vector<double> &waits, const std::vector<double> &expected)
{
    ASSERT_EQ(waits.size(), expected.size());
    for (size_t i = 0; i < waits.size(); ++i)
        EXPECT_NEAR(waits[i], expected[i], 1e-6) << "wait " << i;
}

// Several searches started together.
QCoro::Task<int> together(ArtworkService::Client &client, int count, NetworkCall call)
{
    std::vector<QCoro::Task<QList<MBReleaseGroup>>> searches;
    const QString query = QStringLiteral("Harbour Road");
    const int limit = 10;
    for (int i = 0; i < count; ++i)
        searches.push_back(client.musicBrainzReleaseGroups(query, limit, call));
    int found = 0;
    for (QCoro::Task<QList<MBReleaseGroup>> &search : searches) {
        const QList<MBReleaseGroup> groups = co_await search;
        found += int(groups.size());
    }
    co_return found;
}

} // namespace

// The search's address and User-Agent; each group becomes a candidate with
// its front images, its credits joined and the year its date begins with.
TEST_F(MusicBrainzTest, ReleaseGroupsBecomeCoverArtCandidates)
{
    server.route("GET", "/ws/2/release-group", FakeHttpResponse::json(answer("musicbrainz-release-groups.json")));
    const QList<MBReleaseGroup> groups = releaseGroups();
    EXPECT_EQ(targets(), QList<QByteArray> {"/ws/2/release-group?query=Harbour%20Road&fmt=json&limit=10"});
    EXPECT_EQ(server.requests().value(0).headers.value("user-agent"), "Velmo/1.0 ( tests@velmo.invalid )");

    const QList<ArtworkCandidate> candidates = client.coverArtCandidates(groups);
    ASSERT_EQ(candidates.size(), 4);
    const QString archive = server.baseUrl().toString() + QStringLiteral("/release-group/");
    const ArtworkCandidate &first = candidates[0];
    EXPECT_EQ(first.id, QStringLiteral("0f8a4a55-9c3b-4f0e-8a52-1d2c3b4a5e60"));
    EXPECT_EQ(first.thumbURL, QUrl(archive + first.id + QStringLiteral("/front-250")));
    EXPECT_EQ(first.fullURL, QUrl(archive + first.id + QStringLiteral("/front-500")));
    EXPECT_EQ(first.title, QStringLiteral("Harbour Road"));
    EXPECT_EQ(first.artist, QStringLiteral("Artist A, Artist B"));
    EXPECT_EQ(first.year, 1969);
    EXPECT_EQ(candidates[1].artist, QString());
    EXPECT_EQ(candidates[1].year, std::nullopt); // "19"
    EXPECT_EQ(candidates[2].artist, QStringLiteral("Lantern Bay"));
    EXPECT_EQ(candidates[2].year, std::nullopt); // "n/a-x"
    EXPECT_EQ(candidates[3].year, std::nullopt);
}

// A missing required key or a wrong type anywhere fails the whole reply;
// unknown keys are ignored, null optional values read as absent.
TEST_F(MusicBrainzTest, RepliesDecodeStrictly)
{
    const QByteArray group = R"("id":"g1","title":"Harbour Road")";
    struct Case {
        QByteArray body;
        qsizetype groups;
    };
    const Case cases[] = {
        {"{\"release-groups\":[{" + group + R"(,"artist-credit":[{"name":"A","extra":1}],"first-release-date":null}]})",
            1},
        {R"({"release-groups":[]})", 0},
        {R"({"count":0})", -1},
        {R"({"release-groups":null})", -1},
        {R"({"release-groups":{}})", -1},
        {R"({"release-groups":[{"id":"g1"}]})", -1},
        {R"({"release-groups":[{"id":7,"title":"Harbour Road"}]})", -1},
        {"{\"release-groups\":[{" + group + R"(,"artist-credit":[{"joinphrase":" & "}]}]})", -1},
        {"{\"release-groups\":[{" + group + R"(,"artist-credit":{"name":"A"}}]})", -1},
        {"{\"release-groups\":[{" + group + R"(,"first-release-date":1969}]})", -1},
        {"{\"release-groups\":[{" + group + "}, 3]}", -1},
        {R"([{"release-groups":[]}])", -1},
        {"not json", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const std::optional<QList<MBReleaseGroup>> decoded = decodeReleaseGroupSearch(c.body);
        EXPECT_EQ(decoded ? decoded->size() : -1, c.groups);
    }
    server.route("GET", "/ws/2/release-group", FakeHttpResponse::json(R"({"count":0})"));
    EXPECT_TRUE(releaseGroups().isEmpty());
    EXPECT_EQ(server.requests().size(), 1);
}

// 429 and 503 wait for Retry-After within 1 to 5 s (else attempt + 1), other
// failures end the call; broken connections go straight back to the gate.
TEST_F(MusicBrainzTest, RetriesWaitWithinOneToFiveSecondsBehindTheGate)
{
    const FakeHttpResponse found = FakeHttpResponse::json(answer("musicbrainz-release-groups.json"));
    auto busy = [](int status, const QByteArray &retryAfter) {
        FakeHttpResponse response = FakeHttpResponse::text("busy", status);
        if (!retryAfter.isEmpty())
            response.headers.append({"Retry-After", retryAfter});
        return response;
    };
    struct Case {
        const char *name;
        QList<FakeHttpResponse> replies;
        std::vector<double> waits; // retry waits and the gate's spacing
        bool found;
    };
    const Case cases[] = {
        {"503 after 30", {busy(503, "30"), found}, {5}, true},
        {"503 after 0.2", {busy(503, "0.2"), found}, {1, 0.1}, true},
        {"503 without a header", {busy(503, {}), busy(503, {}), found}, {1, 0.1, 2}, true},
        {"429 after inf", {busy(429, "inf"), busy(429, "inf"), found}, {1, 0.1, 2}, true},
        {"three 503s", {busy(503, {})}, {1, 0.1, 2}, false},
        {"500", {busy(500, "1")}, {}, false},
        {"404", {FakeHttpResponse::text("none", 404)}, {}, false},
        {"dropped connections", {FakeHttpResponse::dropped()}, {1.1, 1.1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pause();
        server.setHandler([replies = c.replies, next = std::make_shared<int>(0)](const test::RecordedRequest &) {
            return replies.value(std::min<int>((*next)++, int(replies.size()) - 1));
        });
        const qsizetype before = server.requests().size();
        std::vector<double> waits;
        EXPECT_EQ(!releaseGroups(&waits).isEmpty(), c.found);
        expectWaits(waits, c.waits);
        const qsizetype requests = server.requests().size() - before;
        if (c.replies.first().drop)
            EXPECT_GE(requests, 3); // the HTTP stack may resend once on a closed connection
        else
            EXPECT_EQ(requests, c.found ? qsizetype(c.replies.size()) : (c.waits.empty() ? 1 : 3));
    }
}

// Callers arriving together get starts 1.1 s apart in their order; a call
// after a quiet time starts at once.
TEST_F(MusicBrainzTest, TheGateSpacesRequestsOnePointOneSecondsApart)
{
    server.route("GET", "/ws/2/release-group", FakeHttpResponse::json(answer("musicbrainz-release-groups.json")));
    std::vector<double> waits;
    const Date start = clock.now();
    EXPECT_EQ(run(together(client, 3, automatic), &waits), 12);
    expectWaits(waits, {1.1, 1.1});
    EXPECT_NEAR(gate.nextRequestAt().secondsSince(start), 3.3, 1e-6);

    clock.advance(5);
    waits.clear();
    EXPECT_EQ(releaseGroups(&waits).size(), 4);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(server.requests().size(), 4);
}

// Offline, automatic calls send nothing and reserve nothing; a call whose
// gate wait is cancelled sends nothing at all.
TEST_F(MusicBrainzTest, CancelledAndOfflineCallsNeverPassTheGate)
{
    server.route("GET", "/ws/2/release-group", FakeHttpResponse::json(answer("musicbrainz-release-groups.json")));
    online.setEnabled(false);
    EXPECT_TRUE(releaseGroups().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(gate.nextRequestAt(), Date::distantPast());
    online.setEnabled(true);

    CancellationSource source;
    const NetworkCall cancellable {RequestOrigin::automatic, source.token()};
    auto counts = std::make_shared<std::optional<int>>();
    [](ArtworkService::Client &client, NetworkCall first, NetworkCall second,
        std::shared_ptr<std::optional<int>> counts) -> QCoro::Task<> {
        QCoro::Task<int> one = together(client, 1, first);
        QCoro::Task<int> other = together(client, 1, second);
        const int found = co_await one;
        const int cancelled = co_await other;
        *counts = found * 100 + cancelled;
    }(client, automatic, cancellable, counts);
    ASSERT_TRUE(QTest::qWaitFor([this] { return clock.pendingTimers() == 1; }));
    source.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&counts] { return counts->has_value(); }));
    EXPECT_EQ(**counts, 400);
    clock.advance(5);
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), 1);
}

// The fallback asks for the album's release groups, and once more with the
// plain title words when none is the album; without an artist it asks once.
TEST_F(MusicBrainzTest, FallbackAsksAgainWithThePlainTitleWords)
{
    server.setHandler([first = answer("musicbrainz-release-groups.json"), wide = answer("musicbrainz-wide.json")](
                          const test::RecordedRequest &request) {
        return FakeHttpResponse::json(request.target.contains("limit=25") ? wide : first);
    });
    const QString album = QStringLiteral("Harbour Road (Deluxe Edition)");
    const QString artist = QStringLiteral("Lantern Bay");
    std::vector<double> waits;
    const QList<ArtworkCandidate> candidates = run(client.musicBrainzFallback(artist, album, automatic), &waits);
    EXPECT_EQ(targets(),
        (QList<QByteArray> {"/ws/2/release-group?query=releasegroup%3A%22Harbour%20Road%22%20AND%20"
                            "artist%3A%22Lantern%20Bay%22&fmt=json&limit=10",
            "/ws/2/release-group?query=Harbour%20Road&fmt=json&limit=25"}));
    expectWaits(waits, {1.1});
    EXPECT_EQ(ids(candidates),
        (QStringList {QStringLiteral("0f8a4a55-9c3b-4f0e-8a52-1d2c3b4a5e60"),
            QStringLiteral("1a2b3c4d-0000-4000-8000-000000000002"),
            QStringLiteral("1a2b3c4d-0000-4000-8000-000000000003"),
            QStringLiteral("1a2b3c4d-0000-4000-8000-000000000004"),
            QStringLiteral("5e6f7a8b-0000-4000-8000-000000000005")}));

    // A first answer that holds the album is returned as it is.
    pause();
    server.setHandler([wide = answer("musicbrainz-wide.json")](
                          const test::RecordedRequest &) { return FakeHttpResponse::json(wide); });
    EXPECT_EQ(run(client.musicBrainzFallback(artist, album, automatic)).size(), 2);
    EXPECT_EQ(server.requests().size(), 3);

    // Without an artist: the title clause alone, asked once.
    pause();
    const QString noArtist;
    const QString odd = QStringLiteral("Mr. Lantern's/Loud (Disc 2)");
    EXPECT_EQ(run(client.musicBrainzFallback(noArtist, odd, automatic)).size(), 2);
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_EQ(server.requests().value(3).target,
        "/ws/2/release-group?query=releasegroup%3A%22Mr%20%20Lantern%20s%20Loud%22&fmt=json&limit=10");
}

TEST(LuceneQueryText, PunctuationBreaksWords)
{
    struct Case {
        QString text;
        QString query;
    };
    const Case cases[] = {
        {QStringLiteral("Mr. Lantern's"), QStringLiteral("Mr  Lantern s")},
        {QStringLiteral("AB/CD"), QStringLiteral("AB CD")},
        {QStringLiteral("\"Quoted\":[Title]"), QStringLiteral("Quoted Title")},
        {QStringLiteral("Tab\there\nnewline"), QStringLiteral("Tab\there newline")},
        {QStringLiteral("Crème Brûlée ٢٠١١"), QStringLiteral("Crème Brûlée ٢٠١١")},
        {QStringLiteral("!!!"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ArtworkService::luceneQueryText(c.text), c.query);
    }
}

// In real time: two searches started together reach the server at least
// 1.1 s apart by its own clock.
TEST(MusicBrainzRealTime, TwoSearchesStartedTogetherArriveAtLeastOnePointOneSecondsApart)
{
    test::ScopedTempHome home;
    UserDefaults defaults(UserDefaults::standardFilePath());
    OnlineFeatures online(defaults);
    SystemPlayerClock clock;
    NetworkSession session(online, clock);
    test::FakeHttpServer server;
    server.route("GET", "/ws/2/release-group", FakeHttpResponse::json(R"({"release-groups":[]})"));
    server.route("GET", "/warm", FakeHttpResponse::text("ok"));
    const OnlineEndpoints endpoints = test::endpointsAt(server.baseUrl(), QStringLiteral("ops@velmo.invalid"));
    MusicBrainzRequestGate gate(session);
    ArtworkService::Client client(session, endpoints, gate);

    NetworkRequest warm;
    warm.url = QUrl(server.baseUrl().toString() + QStringLiteral("/warm"));
    ASSERT_EQ(QCoro::waitFor(session.send(warm)).status, 200);
    EXPECT_EQ(QCoro::waitFor(together(client, 2, NetworkCall {})), 0);
    const QList<test::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    // The gate starts them 1.1 s apart; on a busy machine delivering the
    // first over loopback may take tens of milliseconds longer than the second.
    EXPECT_GE(requests[2].arrivedAt - requests[1].arrivedAt, std::chrono::milliseconds(1100 - 60));
    for (const test::RecordedRequest &request : requests.mid(1))
        EXPECT_EQ(request.headers.value("user-agent"), "Velmo/1.0 ( ops@velmo.invalid )");
}
