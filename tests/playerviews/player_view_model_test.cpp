// The player's view-model over the real player on a fake engine: what the
// bar shows and when it is announced, what its controls call, the current
// track's menu, the visualizer setting, and the window state's pane.
#include "tests/playback/player_fixture.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/player_view_model.h"

#include <QSignalSpy>

using namespace velmo;

namespace {

// Answers every question with `answer` and keeps the titles asked.
class ScriptedPresenter : public ConfirmationPresenter {
public:
    void present(const ConfirmationRequest &request, Answer answer) override
    {
        asked << request.message;
        answer(false);
    }
    QStringList asked;
};

class PlayerViewModelTest : public test::PlayerTest {
protected:
    PlayerViewModelTest() { makePlayer(); }

    PlayerViewModel &makeModel()
    {
        PlayerViewModel::Services services;
        services.player = player.get();
        services.library = &library;
        services.defaults = &defaults;
        services.removal = &removal;
        services.openWindow = [this](const QString &id) { opened << id; };
        model = std::make_unique<PlayerViewModel>(services);
        return *model;
    }

    MacLibrary library {std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath())};
    ScriptedPresenter presenter;
    RemovalConfirmation removal {presenter};
    QStringList opened;
    std::unique_ptr<PlayerViewModel> model;
};

} // namespace

// No track: the placeholder state, the range 0…1 and 0:00 / -0:00.
TEST_F(PlayerViewModelTest, WithoutATrackTheBarWaits)
{
    PlayerViewModel &m = makeModel();
    EXPECT_FALSE(m.hasTrack());
    EXPECT_EQ(m.title(), "");
    EXPECT_EQ(m.playPauseSymbol(), "play.fill");
    EXPECT_EQ(m.progressMaximum(), 1);
    EXPECT_EQ(m.elapsedText(), "0:00");
    EXPECT_EQ(m.remainingText(), "-0:00");
    EXPECT_FALSE(m.openTrackMenu());
    m.removeMenuTrackFromLibrary();
    EXPECT_TRUE(presenter.asked.isEmpty());
}

// Ticks move the position; the texts are announced only when they change,
// and nothing the bar shows writes to the player.
TEST_F(PlayerViewModelTest, TicksAnnounceOnlyRealChanges)
{
    PlayerViewModel &m = makeModel();
    QSignalSpy track(&m, &PlayerViewModel::trackChanged);
    QSignalSpy transport(&m, &PlayerViewModel::transportChanged);
    QSignalSpy progress(&m, &PlayerViewModel::progressChanged);
    QSignalSpy times(&m, &PlayerViewModel::timesChanged);
    QSignalSpy volume(&m, &PlayerViewModel::volumeChanged);
    playing(QStringLiteral("a b"), QStringLiteral("a"), QStringLiteral("Trio"));
    EXPECT_TRUE(m.hasTrack());
    EXPECT_EQ(m.title(), "Song a");
    EXPECT_EQ(m.statusText(), "Artist — Album");
    EXPECT_EQ(m.statusTone(), "secondary");
    EXPECT_EQ(m.playPauseSymbol(), "pause.fill");
    EXPECT_EQ(m.progressMaximum(), 180);
    EXPECT_EQ(m.remainingText(), "-3:00");
    EXPECT_EQ(track.size(), 1);
    EXPECT_EQ(transport.size(), 1);
    track.clear();
    progress.clear();
    times.clear();
    const int preferenceSaves = preferences.saves;

    player->updateProgress(clock->now(), 1.2, 180);
    player->updateProgress(clock->now(), 1.5, 180);
    EXPECT_EQ(progress.size(), 2);
    EXPECT_EQ(times.size(), 1);
    EXPECT_EQ(m.elapsedText(), "0:01");
    EXPECT_EQ(m.remainingText(), "-2:58");
    EXPECT_EQ(track.size(), 0);
    EXPECT_EQ(volume.size(), 0);
    EXPECT_EQ(preferences.saves, preferenceSaves);

    // The user's moves act.
    m.seek(90);
    EXPECT_EQ(player->elapsed(), 90);
    EXPECT_EQ(m.elapsedText(), "1:30");
    m.setVolume(0.049);
    EXPECT_EQ(player->volume(), 0.049);
    EXPECT_EQ(m.volumeSymbol(), "speaker.slash.fill");
    m.setVolume(0.05);
    EXPECT_EQ(m.volumeSymbol(), "speaker.wave.2.fill");
    EXPECT_EQ(volume.size(), 2);

    m.togglePlayPause();
    EXPECT_FALSE(m.isPlaying());
    EXPECT_EQ(m.playPauseSymbol(), "play.fill");
    m.toggleShuffle();
    EXPECT_TRUE(m.shuffleActive());
    EXPECT_EQ(m.shuffleTooltip(), "Turn Shuffle Off");
    m.showNowPlaying();
    m.showMiniPlayer();
    EXPECT_EQ(opened, (QStringList {"now-playing", "mini-player"}));
}

// Each repeat click stores the next mode; the look follows.
TEST_F(PlayerViewModelTest, RepeatClicksCycleAndStoreTheMode)
{
    PlayerViewModel &m = makeModel();
    playing(QStringLiteral("a"), QStringLiteral("a"));
    const struct {
        const char *stored;
        const char *symbol;
        bool active;
    } clicks[] = {{"all", "repeat", true}, {"one", "repeat.1", true}, {"off", "repeat", false}};
    for (const auto &click : clicks) {
        m.cycleRepeatMode();
        EXPECT_EQ(defaults.stringValue(QStringLiteral("mac.playback.repeatMode")), QString::fromLatin1(click.stored));
        EXPECT_EQ(m.repeatSymbol(), QString::fromLatin1(click.symbol));
        EXPECT_EQ(m.repeatActive(), click.active);
        EXPECT_EQ(m.repeatTooltip(), "Change Repeat Mode");
    }
}

// The error shows in the status line; the menu removes the track that was
// current when it opened, after asking.
TEST_F(PlayerViewModelTest, TheStatusLineAndTheMenuFollowTheTrackItOpenedOn)
{
    PlayerViewModel &m = makeModel();
    engine->refusedFiles.insert(QStringLiteral("b.flac"));
    playing(QStringLiteral("a b"), QStringLiteral("a"));
    ASSERT_TRUE(m.openTrackMenu());
    player->next();
    settle();
    EXPECT_EQ(currentID(), "b");
    EXPECT_EQ(m.statusTone(), "error");
    EXPECT_EQ(m.statusText(), "Song b uses an audio format that this computer cannot decode.");
    m.removeMenuTrackFromLibrary();
    EXPECT_EQ(presenter.asked, QStringList {"Remove “Song a” from Library?"});
}

// The visualizer setting is followed as it changes.
TEST_F(PlayerViewModelTest, TheVisualizerSettingIsFollowedLive)
{
    PlayerViewModel &m = makeModel();
    EXPECT_TRUE(m.eqVisualizerEnabled());
    QSignalSpy changed(&m, &PlayerViewModel::eqVisualizerEnabledChanged);
    defaults.set(QStringLiteral("nowplaying.eqVisualizer"), false);
    EXPECT_FALSE(m.eqVisualizerEnabled());
    defaults.set(QStringLiteral("nowplaying.eqVisualizer"), false);
    defaults.set(QStringLiteral("other"), true);
    EXPECT_EQ(changed.size(), 1);
    defaults.remove(QStringLiteral("nowplaying.eqVisualizer"));
    EXPECT_TRUE(m.eqVisualizerEnabled());
}

// The show-queue command on the details pane: the queue pane with one
// change; again: no change.
TEST(PlayerWindowState, ShowQueueChangesThePaneOnce)
{
    MacPlayerWindowState state;
    EXPECT_EQ(state.inspector(), MacPlayerInspectorMode::lyrics);
    QSignalSpy changed(&state, &MacPlayerWindowState::inspectorChanged);
    state.setInspector(MacPlayerInspectorMode::details);
    state.setInspector(MacPlayerInspectorMode::details);
    EXPECT_EQ(changed.size(), 1);
    changed.clear();

    MacPlayerInspector &inspector = state;
    inspector.showQueue();
    EXPECT_EQ(state.inspector(), MacPlayerInspectorMode::queue);
    EXPECT_EQ(state.inspectorText(), "queue");
    EXPECT_EQ(changed.size(), 1);
    inspector.showQueue();
    EXPECT_EQ(changed.size(), 1);
    state.setInspectorText(QStringLiteral("Details"));
    EXPECT_EQ(state.inspector(), MacPlayerInspectorMode::queue);
}
