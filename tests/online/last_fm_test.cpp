// Last.fm scrobbling against a loopback fake of the signing proxy: the
// request and reply rules, the listen rule on a manual clock, the queue and
// its back-off, the connection steps, and where the session key may go.
#include "platform/keyring/credential_store.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/library/track.h"
#include "velmo/online/last_fm_scrobbler.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>

using namespace velmo;
using velmo::test::FakeHttpResponse;
using velmo::test::RecordedRequest;
using ServiceError = LastFMService::ServiceError;

namespace {

// Exercises the Last.fm client and the scrobbler against a loopback server, with time moved by
// hand. The fixture holds one clock, network session, credential store and defaults file, and each
// scrobbler it makes is built over them. Ticks turn playing time into queued listens, a flush
// posts the queue in batches, and the replies decide whether a batch is removed, kept for a retry
// or dropped. The queue file in the temporary home outlives a scrobbler, so a test that needs an
// empty queue has to delete it first. Flushes run asynchronously and must be awaited before their
// effects are checked.
constexpr auto kSecret = "s3cr3t-XYZ";

// The number goes into the ID, the title and the track number, so tracks with different numbers
// stay distinct and the order of a batch can be read from its titles. A null album makes a track
// without one.
Track makeTrack(int number, qint64 seconds, QString album = QStringLiteral("Album"))
{
    Track track;
    track.stableID = QStringLiteral("t%1").arg(number);
    track.id = Track::stableUUID(track.stableID);
    track.title = QStringLiteral("Title %1").arg(number);
    track.artist = QStringLiteral("Artist");
    track.albumTitle = std::move(album);
    track.trackNumber = number;
    track.durationSeconds = seconds;
    return track;
}

// A body that is not a JSON object gives an empty object, so a malformed request fails the value
// checks that follow instead of ending the test.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The base class is built before these members, so the temporary home is in place when the
// defaults file path is worked out.
class LastFMTest : public test::TempHomeTest {
protected:
    LastFMService::Client client(const QUrl &proxy) { return {session, proxy, QStringLiteral("www.last.fm")}; }

    // A scrobbler over the fake proxy; connected as "u" when asked.
    std::unique_ptr<LastFMScrobbler> makeScrobbler(bool connected = true, QUrl proxy = {})
    {
        // The credentials go in before the scrobbler is built. With false the store is left as it
        // is, not cleared, so a connection stored earlier in the same test would remain.
        if (connected) {
            store->store(LastFMScrobbler::kSessionAccount, QString::fromLatin1(kSecret));
            store->store(LastFMScrobbler::kUsernameAccount, QStringLiteral("u"));
        }
        // An empty URL means the fake server here, so a scrobbler with no proxy at all cannot be
        // had from this helper and has to be built directly.
        return std::make_unique<LastFMScrobbler>(client(proxy.isEmpty() ? server.baseUrl() : proxy), store, defaults,
            clock, LastFMScrobbler::defaultQueueFilePath());
    }

    // Plays the track from its start until it is counted, ticking every second.
    void listenTo(LastFMScrobbler &scrobbler, const Track &track, bool online = false)
    {
        scrobbler.trackStarted(track, online);
        // Stops at the tick that counts the listen, for a 40 s track the 20th. The limit of 300
        // ticks lies above the longest threshold of 240 s; a track of 30 s or less is never
        // counted and would use them up.
        for (int i = 0; i < 300 && scrobbler.listening() && !scrobbler.listening()->submitted; ++i) {
            clock.advance(1);
            scrobbler.tick(track, online, double(track.durationSeconds));
        }
    }

    void waitForFlush(LastFMScrobbler &scrobbler)
    {
        // Runs the event loop for up to 10 s of real time. The manual clock does not move
        // meanwhile, so waiting adds neither heard time nor back-off.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !scrobbler.isFlushing(); }, 10000));
    }

    QByteArray queueFile() const
    {
        // A missing file reads as no bytes, which differs from the "[]" of a queue that was saved
        // empty.
        QFile file(LastFMScrobbler::defaultQueueFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are built in this order and destroyed in reverse: the online switch refers to the
    // defaults, and the session to both the switch and the clock, so each must come after what it
    // uses.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock {Date::fromUnix(1'700'000'000)};
    NetworkSession session {online, clock};
    test::FakeHttpServer server;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
};

// A batch answer the fake gives: the HTTP status and the body.
FakeHttpResponse accepted()
{
    return FakeHttpResponse::json("{}");
}

} // namespace

// For each row the route is replaced and a new client sends the same request, then the reply is
// compared as either a JSON object or a ServiceError.
TEST_F(LastFMTest, RepliesReadAsTheProtocolSays)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        ServiceError::Case kind; // invalidResponse also stands for success when `ok`
        // When set, only the token is checked and the loop moves on, so the row's kind, code and
        // description are not read.
        bool ok;
        int code;
        const char *description;
    };
    const QString unavailable = QStringLiteral("Last.fm is temporarily unavailable.");
    // A success must be a JSON object. For a failure the code and the message fall back
    // separately: the text "9" with status 403 gives code 403 but keeps the message "m", while a
    // numeric 9 with a message of 3 keeps code 9 and takes the general text.
    const std::vector<Case> cases {
        {"success object", 200, R"({"token":"t"})", ServiceError::Case::api, true, 0, ""},
        {"success array", 200, "[1]", ServiceError::Case::invalidResponse, false, 0,
            "Last.fm returned an unreadable response."},
        {"success empty", 200, "", ServiceError::Case::invalidResponse, false, 0,
            "Last.fm returned an unreadable response."},
        {"success string", 200, R"("text")", ServiceError::Case::invalidResponse, false, 0,
            "Last.fm returned an unreadable response."},
        {"failure not JSON", 500, "<html>", ServiceError::Case::invalidResponse, false, 0,
            "Last.fm returned an unreadable response."},
        {"failure without error", 502, "{}", ServiceError::Case::api, false, 502,
            "Last.fm is temporarily unavailable."},
        {"code and message", 400, R"({"error":{"lastFMCode":6,"message":"Invalid parameters"}})",
            ServiceError::Case::api, false, 6, "Invalid parameters"},
        {"code as text", 403, R"({"error":{"lastFMCode":"9","message":"m"}})", ServiceError::Case::api, false, 403,
            "m"},
        {"message not text", 401, R"({"error":{"lastFMCode":9,"message":3}})", ServiceError::Case::api, false, 9,
            "Last.fm is temporarily unavailable."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", "/api/lastfm", FakeHttpResponse::json(c.body, c.status));
        LastFMService::Client proxy = client(server.baseUrl());
        const QJsonObject body {{"operation", "beginAuthorization"}};
        const auto reply = test::runOnClock(proxy.request(body, RequestOrigin::userStarted), clock);
        ASSERT_TRUE(reply.has_value());
        if (c.ok) {
            EXPECT_EQ(std::get<QJsonObject>(*reply).value("token").toString(), "t");
            continue;
        }
        const ServiceError error = std::get<ServiceError>(*reply);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description(), QString::fromUtf8(c.description));
    }

    // The rows all send the same request, so checking the first is enough. The body is compared
    // byte for byte, which also fixes its compact form.
    const RecordedRequest request = server.requests().constFirst();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/lastfm");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("accept"), "application/json");
    EXPECT_EQ(request.body, R"({"operation":"beginAuthorization"})");
}

TEST_F(LastFMTest, EventsCarryOptionalKeysOnlyWhenTheyHold)
{
    const Track full = makeTrack(3, 200);
    // Without a start time there is no timestamp key, and 200.9 s is cut to 200, not rounded to
    // 201.
    EXPECT_EQ(LastFMService::event(full, std::nullopt, 200.9),
        QJsonObject(
            {{"artist", "Artist"}, {"track", "Title 3"}, {"album", "Album"}, {"trackNumber", 3}, {"duration", 200}}));
    // Track number 0 and a null album drop their keys, but a duration of 0 is still sent: 0.7 s
    // becomes 0.
    Track bare = makeTrack(0, 0, QString());
    EXPECT_EQ(LastFMService::event(bare, 1234, 0.7),
        QJsonObject({{"artist", "Artist"}, {"track", "Title 0"}, {"timestamp", 1234}, {"duration", 0}}));
    bare.trackNumber = -2;
    EXPECT_FALSE(LastFMService::event(bare, std::nullopt, -5).contains("trackNumber"));
    // The empty string is the album and the last 0 the track number; both are left out, as they
    // are for a Track.
    const QueuedScrobble queued {"0f8fad5b-d9cb-469f-a165-70867728950e", "A", "T", "", 99, 31, 0};
    EXPECT_EQ(LastFMService::event(queued),
        QJsonObject({{"artist", "A"}, {"track", "T"}, {"timestamp", 99}, {"duration", 31}}));
}

// Each row: a track's length, the gap between ticks, and after how many
// seconds of heard time it is queued (none: never).
TEST_F(LastFMTest, AListenCountsOnceWhenEnoughWasHeard)
{
    struct Case {
        const char *name;
        qint64 duration;
        double step;
        int ticks;
        bool queued;
    };
    // A track must be longer than 30 s, and the threshold is half its length but at most 240 s. So
    // 31 s needs 31 ticks of 0.5 s, which is 15.5 s, and 600 s needs 240 s where half would be
    // 300. In the row with 2 s gaps 800 s go by on the clock, yet none of it is heard.
    const std::vector<Case> cases {
        {"30 s never", 30, 0.5, 200, false},
        {"31 s not before 15.5", 31, 0.5, 30, false},
        {"31 s at 15.5", 31, 0.5, 31, true},
        {"10 min not before 240", 600, 1, 239, false},
        {"10 min at 240", 600, 1, 240, true},
        {"gaps of 2 s are not heard", 600, 2, 400, false},
        {"long after the threshold once", 40, 1, 300, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new scrobbler loads this file, so the listen queued by the row before would otherwise
        // be counted in this one.
        QFile::remove(LastFMScrobbler::defaultQueueFilePath());
        auto scrobbler = makeScrobbler();
        const Track track = makeTrack(1, c.duration);
        scrobbler->trackStarted(track, false);
        for (int i = 0; i < c.ticks; ++i) {
            // The clock moves before the tick because heard time is the gap since the previous
            // tick or, for the first tick, since the track started. That is why n ticks give n
            // full gaps.
            clock.advance(c.step);
            scrobbler->tick(track, false, double(c.duration));
        }
        EXPECT_EQ(scrobbler->queue().size(), c.queued ? 1 : 0);
    }

    // A tick of another track, and a clock that went back, change nothing.
    QFile::remove(LastFMScrobbler::defaultQueueFilePath());
    auto scrobbler = makeScrobbler();
    const Track track = makeTrack(1, 100);
    scrobbler->trackStarted(track, false);
    clock.advance(1);
    scrobbler->tick(makeTrack(2, 100), false, 100);
    EXPECT_EQ(scrobbler->listening()->heard, 0);
    // The clock has not moved since the foreign tick, yet a full second is counted: that tick left
    // the mark from which the next gap is measured alone as well.
    scrobbler->tick(track, false, 100);
    EXPECT_EQ(scrobbler->listening()->heard, 1);
    // Enabling again mid-track does not count it.
    scrobbler->setEnabled(false);
    scrobbler->setEnabled(true);
    scrobbler->tick(track, false, 100);
    // Switching off ended the listen, and neither switching on nor a tick brings it back, so the
    // part heard before cannot be joined to what follows.
    EXPECT_FALSE(scrobbler->listening().has_value());
}

// The listens are gathered offline, so nothing goes out until the single flush() call, which then
// has to send batch after batch until the queue is empty.
TEST_F(LastFMTest, OneFlushSendsBatchesOfFiftyOldestFirst)
{
    server.route("POST", "/api/lastfm", accepted());
    auto scrobbler = makeScrobbler();
    for (int i = 0; i < 120; ++i)
        listenTo(*scrobbler, makeTrack(i + 1, 40));
    ASSERT_EQ(scrobbler->queuedCount(), 120);
    // Set only so that its disappearance can be seen: a flush that succeeds clears whatever status
    // was showing.
    scrobbler->setStatusMessage(QStringLiteral("Connected as u."));

    scrobbler->flush();
    waitForFlush(*scrobbler);
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    QList<qsizetype> sizes;
    for (const RecordedRequest &request : requests) {
        const QJsonObject body = bodyOf(request);
        EXPECT_EQ(body.value("operation"), "scrobble");
        EXPECT_EQ(body.value("sessionKey"), kSecret);
        sizes << body.value("events").toArray().size();
    }
    // 120 listens split into two full batches of 50 and a rest of 20.
    EXPECT_EQ(sizes, (QList<qsizetype> {50, 50, 20}));
    EXPECT_EQ(bodyOf(requests[0]).value("events").toArray().first().toObject().value("track"), "Title 1");
    EXPECT_EQ(bodyOf(requests[2]).value("events").toArray().last().toObject().value("track"), "Title 120");
    EXPECT_EQ(scrobbler->queuedCount(), 0);
    EXPECT_FALSE(scrobbler->statusMessage().has_value());
    EXPECT_EQ(queueFile(), "[]");
}

// One queued listen is refused with 503 again and again while another track ticks online. The
// times at which requests go out show the back-off, then how an accepted batch resets it.
TEST_F(LastFMTest, AFailedBatchWaitsLongerEachTimeUntilOneIsAccepted)
{
    // The server's handler and the test both use the status, so once the handler is installed each
    // access takes this lock.
    QMutex mutex;
    int status = 503;
    server.setHandler([&](const RecordedRequest &) {
        const QMutexLocker lock(&mutex);
        return FakeHttpResponse::json("{}", status);
    });
    const auto setStatus = [&](int value) {
        const QMutexLocker lock(&mutex);
        status = value;
    };
    auto scrobbler = makeScrobbler();
    const Track track = makeTrack(1, 40);
    // Listened to offline, so the listen is waiting in the queue and no request has been made when
    // the timed part begins.
    listenTo(*scrobbler, track);
    // Ticks of a short track keep the listen going without counting it.
    const Track playing = makeTrack(2, 20);
    scrobbler->trackStarted(playing, false);

    // Ticks every second; the times at which a batch went out.
    std::vector<double> sentAt;
    const Date start = clock.now();
    // The target is the total number of requests the server has seen, not a number of new ones, so
    // later calls pass 9 and 11. The limit is in seconds of the manual clock and ends the loop if
    // the requests never come.
    const auto tickUntil = [&](int requests, int limit) {
        for (int i = 0; i < limit && server.requests().size() < requests; ++i) {
            clock.advance(1);
            // The tick is online, so it may itself start a flush once the delay has run out; the
            // test never calls flush().
            scrobbler->tick(playing, true, 20);
            if (scrobbler->isFlushing()) {
                // The clock stands still during the wait, so the time noted next is the second in
                // which the batch was sent.
                waitForFlush(*scrobbler);
                sentAt.push_back(clock.now().secondsSince(start));
            }
        }
    };
    // The seven gaps between eight requests add up to 1,845 s, well within the limit.
    tickUntil(8, 4000);
    ASSERT_EQ(sentAt.size(), 8u);
    std::vector<double> gaps;
    for (size_t i = 1; i < sentAt.size(); ++i)
        gaps.push_back(sentAt[i] - sentAt[i - 1]);
    // The delay doubles from 15 s and is capped at 900, since twice 480 would be 960.
    EXPECT_EQ(gaps, (std::vector<double> {15, 30, 60, 120, 240, 480, 900}));
    EXPECT_EQ(scrobbler->queuedCount(), 1);
    EXPECT_EQ(scrobbler->statusMessage(), "Last.fm is temporarily unavailable.");

    setStatus(200);
    // The ninth request is due 900 s after the eighth, so the limit must be larger than the
    // longest delay.
    tickUntil(9, 1000);
    EXPECT_EQ(scrobbler->queuedCount(), 0);
    EXPECT_EQ(scrobbler->retryDelay(), 15);

    // After the success a new failure waits 15 s again.
    setStatus(503);
    listenTo(*scrobbler, makeTrack(3, 40));
    scrobbler->trackStarted(playing, false);
    // The last entry is the time of the accepted batch; left in, it would make a gap that is not a
    // retry.
    sentAt.clear();
    tickUntil(11, 100);
    ASSERT_EQ(sentAt.size(), 2u);
    EXPECT_EQ(sentAt[1] - sentAt[0], 15);
}

// Three real listens give the file its format, copies fill it up to 1,000, and a new scrobbler
// then has to load it and make room for one more.
TEST_F(LastFMTest, TheQueueKeepsTheNewestThousandAcrossARestart)
{
    {
        auto scrobbler = makeScrobbler();
        for (int i = 0; i < 3; ++i)
            listenTo(*scrobbler, makeTrack(i + 1, 31));
        EXPECT_TRUE(server.requests().isEmpty()); // offline: counted, never sent
    }
    // A full queue as a previous run left it: 1,000 listens.
    QJsonArray full = QJsonDocument::fromJson(queueFile()).array();
    const QJsonObject first = full.first().toObject();
    // QJsonObject returns its keys sorted, so the order in this list is alphabetical and says
    // nothing about how the record was written.
    EXPECT_EQ(first.keys(), QStringList({"album", "artist", "duration", "id", "timestamp", "title", "trackNumber"}));
    // The time at which the track started, not the time it was counted: the first listen began
    // before the clock had moved at all.
    EXPECT_EQ(first.value("timestamp"), 1'700'000'000);
    EXPECT_EQ(first.value("duration"), 31);
    for (int i = 4; i <= 1000; ++i) {
        QJsonObject entry = first;
        // A fresh ID for each copy, since the entry is cloned from the first record and would
        // otherwise repeat its ID.
        entry.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces));
        entry.insert("title", QStringLiteral("Title %1").arg(i));
        full.append(entry);
    }
    QFile file(LastFMScrobbler::defaultQueueFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(full).toJson());
    // Closing writes out the buffered bytes; the scrobbler built next reads the same path.
    file.close();

    auto restarted = makeScrobbler();
    EXPECT_EQ(restarted->queuedCount(), 1000);
    listenTo(*restarted, makeTrack(1001, 31));
    // The 1,001st listen pushes out the oldest, so the count stays the same while the first title
    // moves from 1 to 2.
    EXPECT_EQ(restarted->queuedCount(), 1000);
    const QJsonArray kept = QJsonDocument::fromJson(queueFile()).array();
    ASSERT_EQ(kept.size(), 1000);
    EXPECT_EQ(kept.first().toObject().value("title"), "Title 2");
    EXPECT_EQ(kept.last().toObject().value("title"), "Title 1001");
}

// Each round plants an unreadable queue, starts a scrobbler on it and counts one listen, so that
// the queue is saved again.
TEST_F(LastFMTest, ADamagedQueueFileReadsEmptyAndIsKeptAside)
{
    const QString path = LastFMScrobbler::defaultQueueFilePath();
    // The first is cut-off JSON, the second is valid JSON whose record lacks the other fields. One
    // incomplete record is enough for the whole file to count as damaged.
    for (const QByteArray &bytes : {QByteArray("[{"), QByteArray(R"([{"id":"x"}])")}) {
        QFile::remove(path);
        // Also removes the copy set aside in the round before, so that finding exactly one below
        // speaks for this round alone.
        for (const QString &name : QDir(QFileInfo(path).path()).entryList(QDir::Files))
            QFile::remove(QFileInfo(path).dir().filePath(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        auto scrobbler = makeScrobbler();
        EXPECT_EQ(scrobbler->queuedCount(), 0);
        listenTo(*scrobbler, makeTrack(1, 40));
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({"lastfm-scrobbles*damaged*"}, QDir::Files).size(), 1);
        // The new file holds the new listen and nothing from the damaged one.
        EXPECT_EQ(QJsonDocument::fromJson(queueFile()).array().size(), 1);
    }
}

// Code 9 differs from a temporary failure: the session key is deleted and scrobbling switched off,
// but the user name and the unsent listen stay.
TEST_F(LastFMTest, AnInvalidSessionEndsTheConnectionAndKeepsTheQueue)
{
    server.route("POST", "/api/lastfm",
        FakeHttpResponse::json(R"({"error":{"lastFMCode":9,"message":"Invalid session key"}})", 403));
    auto scrobbler = makeScrobbler();
    listenTo(*scrobbler, makeTrack(1, 40));
    scrobbler->flush();
    waitForFlush(*scrobbler);

    EXPECT_FALSE(store->items().contains("session"));
    EXPECT_EQ(store->items().value("username"), "u");
    EXPECT_FALSE(scrobbler->sessionKey().has_value());
    EXPECT_EQ(scrobbler->username(), "u");
    EXPECT_FALSE(scrobbler->isEnabled());
    // The switch is off in the stored defaults as well, so it is not just a change in memory.
    EXPECT_EQ(defaults.boolValue(LastFMScrobbler::kEnabledKey), false);
    EXPECT_EQ(scrobbler->statusMessage(), "Invalid session key");
    EXPECT_EQ(scrobbler->queuedCount(), 1);
}

// A batch Last.fm will never take is dropped; the rest goes on, and a
// retryable failure keeps its batch (above).
TEST_F(LastFMTest, ABatchRefusedAsInvalidIsDroppedAndTheQueueGoesOn)
{
    // Counts the requests so that the first batch is refused and the later ones are accepted.
    QAtomicInt seen = 0;
    server.setHandler([&](const RecordedRequest &) {
        if (seen.fetchAndAddOrdered(1) == 0)
            return FakeHttpResponse::json(R"({"error":{"lastFMCode":6,"message":"Invalid parameters"}})", 400);
        return accepted();
    });
    auto scrobbler = makeScrobbler();
    for (int i = 0; i < 70; ++i)
        listenTo(*scrobbler, makeTrack(i + 1, 40));
    scrobbler->flush();
    waitForFlush(*scrobbler);

    ASSERT_EQ(server.requests().size(), 2);
    // 70 listens make batches of 50 and 20. The second still goes out within the same flush, after
    // the first has been dropped.
    EXPECT_EQ(bodyOf(server.requests()[1]).value("events").toArray().size(), 20);
    EXPECT_EQ(scrobbler->queuedCount(), 0);
    EXPECT_EQ(scrobbler->statusMessage(), "Last.fm refused 50 listens, which were removed from the queue.");
    // A dropped batch is not retried, so it must not lengthen the delay either.
    EXPECT_EQ(scrobbler->retryDelay(), 15);
}

// The first track is heard offline and waits in the queue; starting the second one online sends
// its notice and also flushes what was waiting.
TEST_F(LastFMTest, ATrackStartSendsNowPlayingAndAFlush)
{
    server.route("POST", "/api/lastfm", accepted());
    auto scrobbler = makeScrobbler();
    listenTo(*scrobbler, makeTrack(1, 40));
    scrobbler->trackStarted(makeTrack(2, 50), true);
    ASSERT_TRUE(server.waitForRequests(2));
    waitForFlush(*scrobbler);
    const QJsonObject notice = bodyOf(server.requests()[0]);
    EXPECT_EQ(notice.value("operation"), "nowPlaying");
    EXPECT_EQ(notice.value("event").toObject(),
        QJsonObject(
            {{"artist", "Artist"}, {"track", "Title 2"}, {"album", "Album"}, {"trackNumber", 2}, {"duration", 50}}));
    // The notice is the first request and the flush the second, and the checks by index rely on
    // that order.
    EXPECT_EQ(bodyOf(server.requests()[1]).value("operation"), "scrobble");
    EXPECT_EQ(scrobbler->queuedCount(), 0);
}

// Goes through the connection in order: refused pages, finishing with nothing begun, a valid page,
// the finished session, and disconnecting.
TEST_F(LastFMTest, ConnectingStoresOnlyAPageOfTheLastFMSite)
{
    auto scrobbler = makeScrobbler(false);
    // The page is pasted into the JSON text as it is, so it must not contain quotes or
    // backslashes.
    const auto begin = [&](const QByteArray &page) {
        server.route(
            "POST", "/api/lastfm", FakeHttpResponse::json(R"({"token":"tok","authorizationURL":")" + page + R"("})"));
        return test::runOnClock(scrobbler->beginAuthorization(), clock).value();
    };
    // In turn a wrong scheme on the right host, a wrong host over https, and text that is no URL
    // at all.
    for (const QByteArray &page : {QByteArray("http://www.last.fm/api/auth?token=tok"),
             QByteArray("https://evil.example/api/auth?token=tok"), QByteArray("not a url")}) {
        SCOPED_TRACE(page.constData());
        const auto result = begin(page);
        ASSERT_TRUE(std::holds_alternative<ServiceError>(result));
        EXPECT_EQ(std::get<ServiceError>(result).description(), "Last.fm returned an unreadable response.");
        // The reply did carry a token, but it is stored only together with an accepted page, so
        // finishing right after this loop finds nothing pending.
        EXPECT_TRUE(store->items().isEmpty());
        EXPECT_FALSE(scrobbler->isWorking());
    }

    const auto missing = test::runOnClock(scrobbler->finishAuthorization(), clock).value();
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->description(), "Start the Last.fm connection first.");

    const auto page = begin("https://www.last.fm/api/auth?token=tok");
    ASSERT_TRUE(std::holds_alternative<QUrl>(page));
    EXPECT_EQ(store->items().value("pending-token"), "tok");
    EXPECT_EQ(store->items().value("pending-authorization-url"), "https://www.last.fm/api/auth?token=tok");
    EXPECT_EQ(scrobbler->pendingAuthorizationURL(), std::get<QUrl>(page));

    server.route("POST", "/api/lastfm",
        FakeHttpResponse::json(R"({"sessionKey":")" + QByteArray(kSecret) + R"(","username":"u"})"));
    // Switched off first so that the check for isEnabled() shows that finishing the connection
    // turns it on.
    scrobbler->setEnabled(false);
    const auto finished = test::runOnClock(scrobbler->finishAuthorization(), clock).value();
    EXPECT_FALSE(finished.has_value());
    EXPECT_EQ(
        bodyOf(server.requests().constLast()), QJsonObject({{"operation", "finishAuthorization"}, {"token", "tok"}}));
    EXPECT_EQ(scrobbler->statusMessage(), "Connected as u.");
    EXPECT_TRUE(scrobbler->isEnabled());
    EXPECT_TRUE(scrobbler->isConnected());
    // Comparing the whole store shows that the pending token and page are gone, not merely that
    // the session was added.
    EXPECT_EQ(store->items(), (QHash<QString, QString> {{"session", QString::fromLatin1(kSecret)}, {"username", "u"}}));
    EXPECT_FALSE(scrobbler->pendingAuthorizationURL().has_value());

    // Disconnecting keeps the queue for the next account.
    listenTo(*scrobbler, makeTrack(1, 40));
    scrobbler->disconnect();
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_FALSE(scrobbler->isEnabled());
    // The credentials are gone, but the listen counted while connected is still waiting.
    EXPECT_EQ(scrobbler->queuedCount(), 1);
}

// Both connection steps and a flush must report the missing configuration without a request, and
// the flush must keep its listen.
TEST_F(LastFMTest, WithoutAProxyNothingIsSent)
{
    const QString unconfigured = QStringLiteral("Last.fm is not configured in this build.");
    // Built directly because makeScrobbler() would replace the empty URL with that of the fake
    // server.
    LastFMScrobbler scrobbler(LastFMService::Client(session, QUrl(), QStringLiteral("www.last.fm")), store, defaults,
        clock, LastFMScrobbler::defaultQueueFilePath());
    const auto begun = test::runOnClock(scrobbler.beginAuthorization(), clock).value();
    EXPECT_EQ(std::get<ServiceError>(begun).description(), unconfigured);
    // Without a pending token the call would stop earlier, with the message to start the
    // connection first.
    scrobbler.setPendingToken(QStringLiteral("tok"));
    const auto finished = test::runOnClock(scrobbler.finishAuthorization(), clock).value();
    EXPECT_EQ(finished->description(), unconfigured);

    auto connected = makeScrobbler(true, QUrl(QStringLiteral("http://192.0.2.1:1"))); // not loopback: unset
    // Online this time, so that a flush is really attempted and fails on the missing proxy, not
    // for being offline.
    listenTo(*connected, makeTrack(1, 40), true);
    waitForFlush(*connected);
    EXPECT_EQ(connected->statusMessage(), unconfigured);
    EXPECT_EQ(connected->queuedCount(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Connects, fails to send a listen, then searches the files of the temporary home and the captured
// log for the session key.
TEST_F(LastFMTest, TheSessionKeyReachesNoFileAndNoLogLine)
{
    // The message handler is a plain function pointer, so its lambda cannot capture locals and the
    // lock and list must be static. They outlive the test, hence the clear() before use.
    static QMutex mutex;
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
              const QMutexLocker lock(&mutex);
              logged << message;
          });
    // Answers by operation: connecting succeeds, and anything else gets a 503, so the key is also
    // in use while an error is being handled.
    server.setHandler([](const RecordedRequest &request) {
        if (bodyOf(request).value("operation") == "finishAuthorization")
            return FakeHttpResponse::json(R"({"sessionKey":")" + QByteArray(kSecret) + R"(","username":"u"})");
        if (bodyOf(request).value("operation") == "beginAuthorization")
            return FakeHttpResponse::json(R"({"token":"tok","authorizationURL":"https://www.last.fm/auth"})");
        return FakeHttpResponse::json(R"({"error":{"lastFMCode":11,"message":"Service offline"}})", 503);
    });
    {
        // The inner scope ends the scrobbler, and synchronize() writes out the defaults, before
        // the files are searched. The credential store lives in memory and adds no file of its
        // own.
        auto scrobbler = makeScrobbler(false);
        test::runOnClock(scrobbler->beginAuthorization(), clock);
        test::runOnClock(scrobbler->finishAuthorization(), clock);
        ASSERT_TRUE(scrobbler->isConnected());
        listenTo(*scrobbler, makeTrack(1, 40), true);
        waitForFlush(*scrobbler);
        ASSERT_TRUE(defaults.synchronize());
    }
    // Restored before the captured lines are read, so the list no longer grows while the loop
    // below goes through it without the lock.
    qInstallMessageHandler(previous);

    // Hidden files are included, since settings may lie in folders or files whose names begin with
    // a dot.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(kSecret)) << qPrintable(file.fileName());
        ++read;
    }
    // Guards against a search that passes because it found nothing to read.
    EXPECT_GE(read, 2); // the defaults and the queue
    for (const QString &line : std::as_const(logged))
        EXPECT_FALSE(line.contains(QLatin1String(kSecret))) << qPrintable(line);
}
