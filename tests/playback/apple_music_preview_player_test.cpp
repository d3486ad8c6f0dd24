// Apple Music previews fetched from a fake and played on the offline output.
#include "platform/audio/offline_audio_output.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/playback/apple_music_preview_player.h"
#include "velmo/playback/audio_engine.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace velmo;
using namespace velmo::AppleMusic;
using test::FakeHttpResponse;

namespace {

// Makes a 30-second sine tone as AAC at 96 kbit/s and returns the file's bytes, or an empty array
// if it cannot be opened. The two previews differ in frequency, so their contents differ too.
QByteArray preview(const QString &name, int frequency)
{
    const QString path = test::makeMedia(name,
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:duration=30").arg(frequency), QStringLiteral("-c:a"),
            QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k")});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Connects a preview player to a local fake server and to an output that moves only when a test
// renders it. The constructor body enables the online features and sets up the two routes after
// all members exist, so a test only has to set a queue and start playing.
class PreviewPlayerTest : public test::TempHomeTest {
protected:
    PreviewPlayerTest()
    {
        online.setEnabled(true);
        server.route(
            "GET", "/one.m4a", FakeHttpResponse(200, {{"Content-Type", "audio/mp4"}}, preview("am-one.m4a", 440)));
        server.route(
            "GET", "/two.m4a", FakeHttpResponse(200, {{"Content-Type", "audio/mp4"}}, preview("am-two.m4a", 660)));
    }

    // Builds a 30-second song whose preview lies on the fake server; the path needs its leading
    // slash.
    Song song(const char *id, const QByteArray &path) const
    {
        Song song;
        song.id = ItemID {QString::fromLatin1(id)};
        song.title = QString::fromLatin1(id);
        song.duration = 30;
        song.previewURL = QUrl(server.baseUrl().toString() + QString::fromLatin1(path));
        return song;
    }

    // Runs a transport call to its end; a failure when it did not end.
    Result<void> call(QCoro::Task<Result<void>> task)
    {
        std::optional<Result<void>> result;
        // The task and the result come in as parameters, which are kept in the coroutine's frame;
        // the lambda captures nothing.
        auto keep = [](QCoro::Task<Result<void>> task, std::optional<Result<void>> &result) -> QCoro::Task<> {
            result = co_await task;
        };
        QCoro::Task<> keeping = keep(std::move(task), result);
        // Waiting runs the event loop, which the network and the player need to make progress. A
        // call that takes over 15 seconds becomes an error, so the test fails and does not hang.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return Error::failure(QStringLiteral("The call did not end."));
        return *result;
    }

    // Counts finished and repeated requests for exactly this path, which shows whether a preview
    // came from the cache.
    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (const test::RecordedRequest &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    // The order of these members matters: each is built from earlier ones, the session from online
    // and clock and the player from session and output. They are destroyed in reverse, so the
    // player goes first.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    test::FakeHttpServer server;
    std::unique_ptr<OfflineAudioOutput> ownedOutput = std::make_unique<OfflineAudioOutput>();
    // Taken before the pointer moves into the player. The move hands over ownership but leaves the
    // object where it is, so the tests can go on rendering through this reference.
    OfflineAudioOutput &output = *ownedOutput;
    AppleMusicPreviewPlayer player {session, std::move(ownedOutput)};
};

} // namespace

// The first preview plays, its time follows what was rendered, the second
// starts at its end; each is fetched once, into the cache under its digest.
TEST_F(PreviewPlayerTest, PlaysOneAfterAnother)
{
    player.setQueue({{song("1", "/one.m4a"), song("2", "/two.m4a")}, 0, true});
    ASSERT_TRUE(call(player.play()).ok());
    EXPECT_EQ(player.state().status, PlaybackStatus::playing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor("/two.m4a") == 1; }, 5000)); // fetched ahead
    output.renderSeconds(10);
    EXPECT_NEAR(player.playbackTime(), 10, 0.05);
    // Together 31 seconds are rendered against a 30-second preview, so the second is about one
    // second in, which the limit of 1.5 below allows for.
    output.renderSeconds(21);
    // The change of entry is seen by running the event loop, not as soon as rendering returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentIndex() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.engine().hasCurrentFile(); }, 5000));
    EXPECT_LT(player.playbackTime(), 1.5);
    EXPECT_EQ(player.state().status, PlaybackStatus::playing);
    EXPECT_EQ(requestsFor("/one.m4a"), 1);
    EXPECT_EQ(requestsFor("/two.m4a"), 1);
    EXPECT_EQ(QDir(AppleMusicPreviewPlayer::standardCacheFolder()).entryList(QDir::Files).size(), 2);

    // At the end a skip fails; under repeat all it wraps.
    EXPECT_FALSE(call(player.skipToNextEntry()).ok());
    player.setRepeatMode(RepeatMode::all);
    ASSERT_TRUE(call(player.skipToNextEntry()).ok());
    EXPECT_EQ(player.currentIndex(), 0);
    // Going back to the first song must use the cached file, so the count stays at one.
    EXPECT_EQ(requestsFor("/one.m4a"), 1);
}

// A preview that is not there fails `play()`.
TEST_F(PreviewPlayerTest, AMissingPreviewFailsPlay)
{
    // The server has no route for this path.
    player.setQueue({{song("9", "/missing.m4a")}, 0, true});
    const Result<void> played = call(player.play());
    ASSERT_FALSE(played.ok());
    EXPECT_FALSE(played.error().message.isEmpty());
    EXPECT_NE(player.state().status, PlaybackStatus::playing);
}
