// The system's remote commands as the player takes them, over the fake
// engine.
#include "tests/playback/player_fixture.h"
#include "velmo/playback/desktop_player_remote_commands.h"

using namespace velmo;

namespace {

class PlayerRemoteCommands : public test::PlayerTest {
protected:
    // The fixture's player has to exist first, because the commands object is built from *player.
    void SetUp() override
    {
        makePlayer();
        commands = std::make_unique<DesktopPlayerRemoteCommands>(*player, center);
    }

    // Returns the handler's status as it comes back from the center, before any deferred player
    // work has run. Tests that look at the outcome call settle() afterwards.
    RemoteCommandHandlerStatus send(RemoteCommand command, std::optional<double> position = std::nullopt)
    {
        return center.send({command, position});
    }

    RemoteCommandCenter center;
    // Declared after center, so it is destroyed before the center it was built with.
    std::unique_ptr<DesktopPlayerRemoteCommands> commands;
};

} // namespace

// List equality compares order and length, so a seventh command or a swapped pair fails as well as
// a missing one.
TEST_F(PlayerRemoteCommands, SixCommandsAreRegisteredInOrder)
{
    QList<RemoteCommand> registered;
    for (const auto &[command, token] : commands->remoteCommandTokens())
        registered << command;
    EXPECT_EQ(registered,
        QList<RemoteCommand>({RemoteCommand::play, RemoteCommand::pause, RemoteCommand::togglePlayPause,
            RemoteCommand::nextTrack, RemoteCommand::previousTrack, RemoteCommand::changePlaybackPosition}));
}

// Play and pause only act when they change something; toggle always flips.
TEST_F(PlayerRemoteCommands, EachCommandMapsToItsPlayerOperation)
{
    struct Case {
        const char *name;
        bool playingBefore;
        RemoteCommand command;
        std::optional<double> position;
        QStringList engineCalls; // after the track was loaded
        bool playingAfter;
        QString current;
    };
    // Each row starts from the queue A B C with B current, so next must load C and previous must
    // load A. An empty engineCalls list means the command succeeds without touching the engine.
    const Case cases[] = {
        {"play while playing", true, RemoteCommand::play, {}, {}, true, "B"},
        {"play while paused", false, RemoteCommand::play, {}, {"resume"}, true, "B"},
        {"pause while playing", true, RemoteCommand::pause, {}, {"pause"}, false, "B"},
        {"pause while paused", false, RemoteCommand::pause, {}, {}, false, "B"},
        {"toggle while playing", true, RemoteCommand::togglePlayPause, {}, {"pause"}, false, "B"},
        {"toggle while paused", false, RemoteCommand::togglePlayPause, {}, {"resume"}, true, "B"},
        {"next", true, RemoteCommand::nextTrack, {}, {"stop", "beginLoad", "load C.flac at 0"}, true, "C"},
        {"previous", true, RemoteCommand::previousTrack, {}, {"stop", "beginLoad", "load A.flac at 0"}, true, "A"},
        {"position", true, RemoteCommand::changePlaybackPosition, 42.0, {"seek 42"}, true, "B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        playing("A B C", "B");
        // Pausing comes before the clear below, so the setup's own "pause" is not mistaken for the
        // command's.
        if (!c.playingBefore)
            player->togglePlayPause();
        engine->calls.clear();
        EXPECT_EQ(send(c.command, c.position), RemoteCommandHandlerStatus::success);
        // Answered at once; the player acts a moment later.
        EXPECT_TRUE(engine->calls.isEmpty());
        // Runs the work the handler deferred; without it each engineCalls comparison would see an
        // empty list.
        settle();
        EXPECT_EQ(engine->calls, c.engineCalls);
        EXPECT_EQ(player->isPlaying(), c.playingAfter);
        EXPECT_EQ(currentID(), c.current);
    }
}

TEST_F(PlayerRemoteCommands, NextAtTheEndPauses)
{
    playing("A B", "B");
    // B is the last of the two tracks, so there is nothing to move on to: B stays current and the
    // engine is paused once.
    send(RemoteCommand::nextTrack);
    settle();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(currentID(), "B");
    EXPECT_EQ(engine->count("pause"), 1);
}

TEST_F(PlayerRemoteCommands, APositionChangeWithoutAPositionFails)
{
    playing("A B", "A");
    engine->calls.clear();
    EXPECT_EQ(send(RemoteCommand::changePlaybackPosition), RemoteCommandHandlerStatus::commandFailed);
    // The failure status alone would not rule out a deferred seek, so the queue is drained before
    // checking that the engine stayed idle.
    settle();
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST_F(PlayerRemoteCommands, NothingHappensOnceThePlayerIsGone)
{
    playing("A B", "A");
    send(RemoteCommand::togglePlayPause);
    // Destroyed between the send and the settle, so the toggle is still waiting when its player
    // goes. Commands sent afterwards still reach their handlers and report success.
    player.reset();
    settle();
    for (const RemoteCommand command : {RemoteCommand::play, RemoteCommand::nextTrack})
        EXPECT_EQ(send(command), RemoteCommandHandlerStatus::success);
    settle();
}
