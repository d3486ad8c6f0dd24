// The player as media controls see it: the real service under the player's
// own bus name on the private session bus, driven by playerctl, over the fake
// engine.
#include "platform/mpris/mpris_service.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/mpris_client.h"
#include "velmo/playback/desktop_player_now_playing.h"
#include "velmo/playback/desktop_player_remote_commands.h"

#include <QTest>

using namespace velmo;
using test::MprisClient;

namespace {

// The base class owns the player, so it outlives the members here, which go in reverse order:
// client and service first, then the two bridges, then the centres they were given. State flows
// from the player through nowPlaying and center to the service; commands come back through
// commandCenter and commands.
class PlayerOnTheBus : public test::PlayerTest {
protected:
    void SetUp() override
    {
        makePlayer();
        nowPlaying = std::make_unique<DesktopPlayerNowPlaying>(*player, center, widget);
        commands = std::make_unique<DesktopPlayerRemoteCommands>(*player, commandCenter);
        service = std::make_unique<MprisService>(center, commandCenter, home.filePath(QStringLiteral("now-playing")),
            MprisService::Names {QStringLiteral("velmo"), QStringLiteral("Velmo"), QStringLiteral("app.velmo.mac")});
        // The client needs the service's name on the bus, so it is made last. An ASSERT that fails
        // here skips the test body.
        const Result<void> registered = service->registerOn(QDBusConnection::sessionBus());
        ASSERT_TRUE(registered) << registered.error().message.toStdString();
        client = std::make_unique<MprisClient>(service->serviceName());
    }

    // playerctl's answer for the player "velmo".
    static QString playerctl(const QStringList &arguments)
    {
        const MprisClient::Outcome outcome = MprisClient::playerctl(QStringList {"--player=velmo"} + arguments);
        // EXPECT, since ASSERT cannot be used in a function that returns a value; the output is
        // returned even after a failure.
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
        return outcome.output;
    }
    // Waits until the player is (or is not) playing.
    bool becomes(bool playing)
    {
        // qWaitFor runs the event loop between checks, so bus calls and posted engine steps get
        // through while the test waits.
        return QTest::qWaitFor([&] { return player->isPlaying() == playing; }, 10000);
    }

    NowPlayingInfoCenter center;
    RemoteCommandCenter commandCenter;
    NowPlayingWidgetPublisher widget;
    std::unique_ptr<DesktopPlayerNowPlaying> nowPlaying;
    std::unique_ptr<DesktopPlayerRemoteCommands> commands;
    std::unique_ptr<MprisService> service;
    std::unique_ptr<MprisClient> client;
};

} // namespace

TEST_F(PlayerOnTheBus, PlayerctlSeesTheTrackAsTheUserSeesIt)
{
    EXPECT_EQ(playerctl({"status"}), QStringLiteral("Stopped"));

    MacTrack edited = track("A");
    // The override must win over the "Song A", "Artist" and "Album" of the descriptor.
    edited.metadataOverride = MacTrack::MetadataOverride {
        QStringLiteral("Edited Title"), QStringLiteral("Edited Artist"), QStringLiteral("Edited Album"), {}, {}};
    player->play(edited, {edited, track("B")}, std::nullopt);
    ASSERT_TRUE(becomes(true));
    // mpris:length is in microseconds, so the expected value is 180 s, not the 200 s that track()
    // puts into the descriptor.
    EXPECT_EQ(playerctl({"metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}"}),
        QStringLiteral("Edited Title|Edited Artist|Edited Album|180000000"));
    EXPECT_EQ(playerctl({"status"}), QStringLiteral("Playing"));
}

TEST_F(PlayerOnTheBus, PlayerctlDrivesThePlayer)
{
    playing("A B C", "A");

    playerctl({"play-pause"});
    ASSERT_TRUE(becomes(false));
    EXPECT_EQ(playerctl({"status"}), QStringLiteral("Paused"));
    playerctl({"play-pause"});
    ASSERT_TRUE(becomes(true));
    EXPECT_EQ(playerctl({"status"}), QStringLiteral("Playing"));

    // Play while playing changes nothing (the engine is not touched).
    engine->calls.clear();
    playerctl({"play"});
    // An unwanted engine call gets time to show up before the log is checked.
    client->sync();
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(engine->calls.isEmpty()) << engine->calls.join(", ").toStdString();

    playerctl({"position", "10"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->elapsed() == 10; }, 10000));
    // The log was cleared before "play", which added nothing, so this seek must be the sole entry.
    EXPECT_EQ(engine->calls, QStringList {"seek 10"});
    // The position moves on from there while playing.
    const double position = playerctl({"position"}).toDouble();
    // The upper bound leaves 10 s for a slow playerctl run.
    EXPECT_GE(position, 10.0);
    EXPECT_LT(position, 20.0);

    playerctl({"next"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentID() == "B" && player->isPlaying(); }, 10000));
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), QStringLiteral("Song B"));
    playerctl({"previous"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentID() == "A" && player->isPlaying(); }, 10000));
}

TEST_F(PlayerOnTheBus, AnEmptyQueueIsStopped)
{
    playing("A B", "B");
    EXPECT_EQ(playerctl({"status"}), QStringLiteral("Playing"));
    // None of the queued tracks is in the library any more, so the queue empties, the playing B
    // included.
    player->syncLibraryTracks({});
    EXPECT_EQ(playerctl({"status"}), QStringLiteral("Stopped"));
    EXPECT_TRUE(client->metadata().isEmpty());
}

// Once per track: pausing, resuming, seeking and refreshes in between change
// the status or the position, never the metadata.
TEST_F(PlayerOnTheBus, MetadataIsAnnouncedOncePerTrack)
{
    playing("A B", "A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->changesOf("Metadata") == 1; }, 10000));

    player->togglePlayPause();
    player->seek(30);
    player->togglePlayPause();
    settle();
    for (int tick = 0; tick < 20; ++tick)
        Q_EMIT player->nowPlayingStateRefreshed();
    player->syncLibraryTracks(tracks("A B"));
    // Signals still under way arrive here, so that a surplus announcement would be counted.
    client->sync();
    EXPECT_EQ(client->changesOf("Metadata"), 1);
    // Seeks are reported in microseconds: 30 s is 30000000. A single entry means that pausing,
    // resuming and the 20 refreshes raised none.
    EXPECT_EQ(client->seeks, QList<qlonglong> {30000000});

    player->next();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->changesOf("Metadata") == 2; }, 10000));
    // The wait ends at the second announcement; this sync catches a third that comes late.
    client->sync();
    EXPECT_EQ(client->changesOf("Metadata"), 2);
    EXPECT_EQ(client->changes.last().value("Metadata").toMap().value("xesam:title"), QStringLiteral("Song B"));
}
