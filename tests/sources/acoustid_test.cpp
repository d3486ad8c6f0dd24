/*
 * Checks what the AcoustID client posts to its lookup service and how it turns each kind of answer
 * into an IdentifyOutcome, with a fake HTTP server in the service's place. A test sets the
 * server's answer, runs the client's coroutine to its end with QCoro::waitFor, then compares the
 * outcome and the requests the server recorded. Those requests add up over a whole test, so a
 * count covers each lookup made so far. The client goes through a NetworkSession that shares the
 * fixture's online switch, which is how the tests turn automatic lookups off.
 */
#include "tests/sources/source_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/test_files.h"

#include "platform/bookmark.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "velmo/sources/acoustid.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velmo;

namespace velmo {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// IdentifyOutcome. It makes a failed comparison readable, for example "match {T | Unknown Artist |
// - | - | 0.5 | x}", where a dash stands for no album or no year.
void PrintTo(const IdentifyOutcome &outcome, std::ostream *os)
{
    // Indexed by the numeric value of the kind: the names must keep the order of the enumerators,
    // and a new kind needs a name here or the index runs past the end.
    static const char *const names[] = {"match", "noMatch", "offline", "unreadable"};
    *os << names[int(outcome.kind)];
    if (const auto &s = outcome.suggestion) {
        *os << " {" << s->title.toStdString() << " | " << s->artist.toStdString() << " | "
            << s->album.value_or(QStringLiteral("-")).toStdString() << " | "
            << (s->year ? std::to_string(*s->year) : "-") << " | " << s->score << " | " << s->recordingID.toStdString()
            << "}";
    }
}

} // namespace velmo

namespace {

// A key of the right form that belongs to no one.
const QString kTestKey = QStringLiteral("T3stK3y000");

// The base class is constructed before the members below, so the temporary home is in place when
// the path of the defaults file is asked for.
class AcoustIDTest : public test::TempHomeTest {
protected:
    // The long default keeps the time limit out of the other tests; the timeout test passes 200 ms
    // instead. Clients made here share the fixture's session.
    AcoustID client(std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        return AcoustID(session, {server.baseUrl(), kTestKey, timeout});
    }

    // Skips the audio file and hands lookup() a ready text as fingerprint, so a case depends on
    // the server's answer alone. The temporary client lives until waitFor has returned, and so
    // outlasts the coroutine that runs on it.
    IdentifyOutcome lookUp(const test::FakeHttpResponse &answer, const NetworkCall &call = {})
    {
        server.route("POST", "/v2/lookup", answer);
        return QCoro::waitFor(client().lookup(QStringLiteral("AQAAfingerprint"), 180, call));
    }

    // The order matters: online is built from defaults, and session from online and clock. Members
    // are initialised from top to bottom and destroyed in reverse, so moving session up would hand
    // it objects that do not exist yet.
    test::FakeHttpServer server;
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    SystemPlayerClock clock;
    NetworkSession session {online, clock};
    // A call left at its defaults, which the session treats as not started by a person: it is held
    // back while online features are off.
    NetworkCall automatic;
};

MetadataSuggestion suggestion(QString title, QString artist, std::optional<QString> album, std::optional<qint64> year,
    double score, QString recordingID)
{
    return {std::move(title), std::move(artist), std::move(album), year, score, std::move(recordingID)};
}

} // namespace

TEST_F(AcoustIDTest, IdentifyPostsTheFingerprintOfTheTracksFile)
{
    // An empty result list is a valid answer, so the outcome is plainly noMatch and the rest of
    // the test can look at the request.
    server.route("POST", "/v2/lookup", test::FakeHttpResponse::json(R"({"status":"ok","results":[]})"));
    const QString path = test::threeMinutes();
    Track track;
    track.bookmark = Bookmark::create(path).value();

    const AcoustID acoustID = client();
    EXPECT_EQ(acoustID.lookupURL(), server.baseUrl().resolved(QUrl(QStringLiteral("/v2/lookup"))));
    EXPECT_EQ(QCoro::waitFor(acoustID.identify(track, automatic)), IdentifyOutcome::noMatch());

    // The fingerprint is computed a second time, apart from the client, with the limit of 120 that
    // the client must use as well. The duration sent is 180 all the same: it describes the whole
    // file, not the part fingerprinted.
    const std::optional<Chromaprint::Fingerprint> print = Chromaprint::fingerprint(path, 120);
    ASSERT_TRUE(print);
    // Has to be an ASSERT, since first() on an empty list is not allowed.
    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v2/lookup");
    EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    // Compared byte for byte, so the order of the fields and the spaces written as %20 rather than
    // + are part of what is checked.
    EXPECT_EQ(request.body,
        "client=" + kTestKey.toLatin1()
            + "&duration=180&meta=recordings%20releasegroups%20releases%20compress&fingerprint="
            + print->value.toLatin1());
}

TEST_F(AcoustIDTest, TracksWithoutAReadableFileSendNothing)
{
    const QString notAudio = test::fixtureFolder() + QStringLiteral("/identify-not-audio.flac");
    test::writeFile(notAudio, "no audio here");
    Track withoutBookmark;
    Track notAudioTrack;
    notAudioTrack.bookmark = Bookmark::create(notAudio).value();
    Track gone;
    const QString removed = test::fixtureFolder() + QStringLiteral("/identify-removed.flac");
    // The file exists while its bookmark is made and is removed afterwards, which leaves a track
    // whose bookmark leads nowhere.
    test::writeFile(removed, "x");
    gone.bookmark = Bookmark::create(removed).value();
    QFile::remove(removed);

    const AcoustID acoustID = client();
    // Three ways to have no audio: no bookmark, a file that does not decode, and a file that is
    // gone. They give unreadable, not offline, because the failure comes before the network is
    // reached.
    for (const Track &track : {withoutBookmark, notAudioTrack, gone})
        EXPECT_EQ(QCoro::waitFor(acoustID.identify(track, automatic)), IdentifyOutcome::unreadable());
    EXPECT_TRUE(server.requests().isEmpty());
}

// A build without a client key identifies nothing: no fingerprint, no request.
TEST_F(AcoustIDTest, WithoutAKeyNothingIsFingerprintedOrSent)
{
    // The route would answer noMatch, so the offline expected below also shows that this answer
    // was not fetched.
    server.route("POST", "/v2/lookup", test::FakeHttpResponse::json(R"({"status":"ok","results":[]})"));
    Track track;
    track.bookmark = Bookmark::create(test::threeMinutes()).value();
    // A key made only of spaces counts as no key, just like an empty one.
    for (const QString &key : {QString(), QStringLiteral("  ")}) {
        const AcoustID keyless(session, {server.baseUrl(), key});
        EXPECT_FALSE(keyless.isConfigured());
        EXPECT_EQ(QCoro::waitFor(keyless.identify(track, automatic)), IdentifyOutcome::offline());
        EXPECT_EQ(QCoro::waitFor(keyless.lookup(QStringLiteral("AQAAfingerprint"), 180, automatic)),
            IdentifyOutcome::offline());
    }
    // The other half of the configuration: a good key without a service address is not enough
    // either.
    EXPECT_FALSE(AcoustID(session, {QUrl(), kTestKey}).isConfigured());
    EXPECT_TRUE(client().isConfigured());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AcoustIDTest, AnswersBecomeOutcomes)
{
    // Missing groups, releases, dates or artists are tolerated, but a field of the wrong type or
    // an artist without a name makes the whole answer offline. Only the best result counts: when
    // it has no recordings the outcome is noMatch, although a result scored 0.4 has a titled one.
    struct Case {
        const char *name;
        test::FakeHttpResponse answer;
        IdentifyOutcome expected;
    };
    // The first case, traced: r2 beats r1 by 0.95 to 0.90 and keeps its place against r3, which
    // ties but comes later. Its untitled recording is passed over, the artists become "A, B", the
    // group with the empty title is skipped, and the earlier of 2001 and 1999 is taken while
    // releases without a year are ignored.
    const Case cases[] = {
        {"best of three, first titled recording, joined artists, earliest year, first titled group",
            test::FakeHttpResponse::json(R"({"status":"ok","results":[
                {"score":0.90,"id":"r1","recordings":[{"id":"rec-low","title":"Low"}]},
                {"score":0.95,"id":"r2","recordings":[
                    {"id":"rec-untitled","title":""},
                    {"id":"rec-best","title":"Best","artists":[{"name":"A"},{"name":"B"}],
                     "releasegroups":[{"title":""},{"title":"Second Group"}],
                     "releases":[{"date":{"year":2001}},{"date":{"year":1999}},{"date":{}},{}]}]},
                {"score":0.95,"id":"r3","recordings":[{"id":"rec-tie","title":"Tie"}]}]})"),
            IdentifyOutcome::match(suggestion("Best", "A, B", "Second Group", 1999, 0.95, "rec-best"))},
        {"no artists, groups or releases",
            test::FakeHttpResponse::json(
                R"({"status":"ok","results":[{"score":0.5,"id":"r","recordings":[{"id":"x","title":"T"}]}]})"),
            IdentifyOutcome::match(suggestion("T", "Unknown Artist", std::nullopt, std::nullopt, 0.5, "x"))},
        {"one artist with an empty name", test::FakeHttpResponse::json(R"({"status":"ok","results":[{"score":1,"id":"r",
                "recordings":[{"id":"x","title":"T","artists":[{"name":""}],"releases":[{}]}]}]})"),
            IdentifyOutcome::match(suggestion("T", "Unknown Artist", std::nullopt, std::nullopt, 1, "x"))},
        {"best result without recordings", test::FakeHttpResponse::json(R"({"status":"ok","results":[
                {"score":0.9,"id":"r1"},{"score":0.4,"id":"r2","recordings":[{"id":"x","title":"T"}]}]})"),
            IdentifyOutcome::noMatch()},
        {"no results", test::FakeHttpResponse::json(R"({"status":"ok","results":[]})"), IdentifyOutcome::noMatch()},
        {"error status without results",
            test::FakeHttpResponse::json(R"({"status":"error","error":{"code":4,"message":"invalid API key"}})"),
            IdentifyOutcome::offline()},
        {"artist without a name", test::FakeHttpResponse::json(R"({"status":"ok","results":[{"score":1,"id":"r",
                "recordings":[{"id":"x","title":"T","artists":[{"id":"a"}]}]}]})"),
            IdentifyOutcome::offline()},
        {"score as text", test::FakeHttpResponse::json(R"({"status":"ok","results":[{"score":"0.9","id":"r"}]})"),
            IdentifyOutcome::offline()},
        {"year as text", test::FakeHttpResponse::json(R"({"status":"ok","results":[{"score":1,"id":"r",
                "recordings":[{"id":"x","title":"T","releases":[{"date":{"year":"1999"}}]}]}]})"),
            IdentifyOutcome::offline()},
        {"not JSON", test::FakeHttpResponse::text("<html>busy</html>"), IdentifyOutcome::offline()},
        {"HTTP 503", test::FakeHttpResponse::json(R"({"status":"ok","results":[]})", 503), IdentifyOutcome::offline()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookUp(c.answer), c.expected);
    }
    // One request for each case: neither the 503 nor the unreadable answers are tried again.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(AcoustIDTest, AnAnswerAfterTheTimeoutIsOffline)
{
    // The delayed answer is valid and would give noMatch in time, so offline can only come from
    // the 200 ms limit, far below the 3000 ms delay.
    server.route("POST", "/v2/lookup", {200, {}, R"({"status":"ok","results":[]})", 3000});
    const AcoustID acoustID = client(std::chrono::milliseconds(200));
    EXPECT_EQ(QCoro::waitFor(acoustID.lookup(QStringLiteral("AQAA"), 10, automatic)), IdentifyOutcome::offline());
}

// With online features off an automatic lookup sends nothing; a person's
// goes out; a service address that is neither https nor loopback is none.
TEST_F(AcoustIDTest, LookupsFollowTheNetworkPolicy)
{
    const test::FakeHttpResponse empty = test::FakeHttpResponse::json(R"({"status":"ok","results":[]})");
    online.setEnabled(false);
    EXPECT_EQ(lookUp(empty), IdentifyOutcome::offline());
    EXPECT_TRUE(server.requests().isEmpty());
    // The switch is still off here; only the origin of the call differs from the lookup above. The
    // count of 1 that follows belongs to this call alone.
    EXPECT_EQ(lookUp(empty, NetworkCall {RequestOrigin::userStarted, {}}), IdentifyOutcome::noMatch());
    EXPECT_EQ(server.requests().size(), 1);

    // Switched on again so that the refusal below is due to the address and not to the switch.
    online.setEnabled(true);
    const AcoustID plain(session, {QUrl(QStringLiteral("http://api.acoustid.example.invalid")), kTestKey});
    EXPECT_TRUE(plain.lookupURL().isEmpty());
    EXPECT_EQ(QCoro::waitFor(plain.lookup(QStringLiteral("AQAA"), 10, automatic)), IdentifyOutcome::offline());
}
