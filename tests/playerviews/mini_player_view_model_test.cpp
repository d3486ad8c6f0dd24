// The mini player's view-model over the real player on a fake engine: the
// track's titles, seed and monogram with and without the user's edits, the
// favourite and its file, the float setting shared by every host and kept
// across a restart, and the window calls with Up Next.
#include "platform/user_defaults.h"
#include "tests/playback/player_fixture.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/mini_player_view_model.h"
#include "velmo/playerviews/player_view_model.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace velmo;

namespace {

class MiniPlayerViewModelTest : public test::PlayerTest {
protected:
    MiniPlayerViewModelTest()
    {
        makePlayer();
        playerModel = std::make_unique<PlayerViewModel>(PlayerViewModel::Services {player.get(), &library, &defaults});
    }

    std::unique_ptr<MiniPlayerViewModel> makeModel(UserDefaults &settings)
    {
        MiniPlayerViewModel::Services services;
        services.playerModel = playerModel.get();
        services.player = player.get();
        services.library = &library;
        services.defaults = &settings;
        services.windowState = &windowState;
        services.openWindow = [this](const QString &id) { calls << QStringLiteral("open ") + id; };
        services.dismissWindow = [this](const QString &id) { calls << QStringLiteral("dismiss ") + id; };
        return std::make_unique<MiniPlayerViewModel>(std::move(services));
    }

    QStringList favoritesOnDisk()
    {
        library.waitForFileWrites();
        QFile file(QDir(library.store().directoryPath()).filePath(MacLibrary::kFavoritesFileName));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList ids;
        for (const QJsonValue &id : QJsonDocument::fromJson(file.readAll()).array())
            ids << id.toString();
        return ids;
    }

    MacLibrary library {std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath())};
    MacPlayerWindowState windowState;
    std::unique_ptr<PlayerViewModel> playerModel;
    QStringList calls;
};

} // namespace

// Nothing playing: no artist, no favourite, and the heart does nothing.
TEST_F(MiniPlayerViewModelTest, WithoutATrackNothingActs)
{
    const auto model = makeModel(defaults);
    EXPECT_FALSE(model->hasTrack());
    EXPECT_EQ(model->artist(), "");
    EXPECT_EQ(model->favoriteSymbol(), "heart");
    model->toggleFavorite();
    EXPECT_TRUE(library.favoriteIDs().isEmpty());
    EXPECT_FALSE(model->floatsAboveWindows());
}

// The edits give the title, the artist and the monogram's album; the seed
// always comes from the tags.
TEST_F(MiniPlayerViewModelTest, EditsShowButTheSeedComesFromTheTags)
{
    const auto model = makeModel(defaults);
    QSignalSpy changed(model.get(), &MiniPlayerViewModel::trackChanged);
    const struct {
        const char *albumArtist;
        const char *album;
        bool edited;
        const char *title;
        const char *artist;
        const char *monogram;
        const char *seed;
    } cases[] = {
        {"Élan Vital", "Part One", false, "Song a", "Artist", "Part One", "elanvital|partone"},
        {"Élan Vital", "Part One", true, "Renamed", "Someone Else", "Another Album", "elanvital|partone"},
        {"", "", false, "Song a", "Artist", "", "|"},
    };
    for (const auto &row : cases) {
        MacTrack song = track(QStringLiteral("a"));
        song.descriptor.albumArtist = QString::fromUtf8(row.albumArtist);
        song.descriptor.album = QString::fromUtf8(row.album);
        if (row.edited)
            song.metadataOverride = MacTrack::MetadataOverride {QStringLiteral("Renamed"),
                QStringLiteral("Someone Else"), QStringLiteral("Another Album"), std::nullopt, std::nullopt};
        player->play(song, {song}, std::nullopt);
        settle();
        SCOPED_TRACE(row.title);
        EXPECT_TRUE(model->hasTrack());
        EXPECT_EQ(playerModel->title(), QString::fromUtf8(row.title));
        EXPECT_EQ(model->artist(), QString::fromUtf8(row.artist));
        EXPECT_EQ(playerModel->album(), QString::fromUtf8(row.monogram));
        EXPECT_EQ(playerModel->artworkSeed(), QString::fromUtf8(row.seed));
    }
    // The first track, the edited artist and the tag's artist again.
    EXPECT_EQ(changed.size(), 3);
}

// The heart adds and removes the playing track and writes the favourites;
// a change made elsewhere shows too, and another track has its own state.
TEST_F(MiniPlayerViewModelTest, TheHeartWritesTheFavorites)
{
    const auto model = makeModel(defaults);
    playing(QStringLiteral("a b"), QStringLiteral("a"));
    QSignalSpy changed(model.get(), &MiniPlayerViewModel::favoriteChanged);
    model->toggleFavorite();
    EXPECT_TRUE(model->isFavorite());
    EXPECT_EQ(model->favoriteSymbol(), "heart.fill");
    EXPECT_EQ(model->favoriteName(), "Remove from Favorites");
    EXPECT_EQ(favoritesOnDisk(), QStringList {"a"});

    player->next();
    settle();
    EXPECT_FALSE(model->isFavorite());
    library.toggleFavorite(track(QStringLiteral("b")));
    EXPECT_TRUE(model->isFavorite());
    model->toggleFavorite();
    EXPECT_FALSE(model->isFavorite());
    EXPECT_EQ(model->favoriteSymbol(), "heart");
    EXPECT_EQ(favoritesOnDisk(), QStringList {"a"});
    EXPECT_EQ(changed.size(), 4);
}

// Every host reads one stored Boolean and follows a change made in another
// at once; a restart reads it again; an equal value is not written.
TEST_F(MiniPlayerViewModelTest, TheFloatSettingIsSharedAndKept)
{
    const auto window = makeModel(defaults);
    const auto panel = makeModel(defaults);
    QSignalSpy windowChanged(window.get(), &MiniPlayerViewModel::floatsAboveWindowsChanged);
    QSignalSpy stored(&defaults, &UserDefaults::valueChanged);
    panel->setFloatsAboveWindows(true);
    EXPECT_TRUE(window->floatsAboveWindows());
    EXPECT_EQ(windowChanged.size(), 1);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("mac.miniPlayer.floats")), true);
    window->setFloatsAboveWindows(true);
    EXPECT_EQ(stored.size(), 1);

    ASSERT_TRUE(defaults.synchronize());
    UserDefaults restarted(home.filePath(QStringLiteral("defaults.json")));
    EXPECT_TRUE(makeModel(restarted)->floatsAboveWindows());

    window->setFloatsAboveWindows(false);
    EXPECT_FALSE(panel->floatsAboveWindows());
    EXPECT_EQ(windowChanged.size(), 2);
}

// The artwork and the menu open Now Playing and close the mini-player
// window; Up Next turns the pane to the queue once, then opens the window.
TEST_F(MiniPlayerViewModelTest, WindowsAndUpNext)
{
    const auto model = makeModel(defaults);
    model->openNowPlaying();
    model->closeMiniPlayer();
    EXPECT_EQ(calls, (QStringList {"open now-playing", "dismiss mini-player"}));
    calls.clear();

    QSignalSpy pane(&windowState, &MacPlayerWindowState::inspectorChanged);
    ASSERT_EQ(windowState.inspector(), MacPlayerInspectorMode::lyrics);
    model->showUpNext();
    EXPECT_EQ(windowState.inspector(), MacPlayerInspectorMode::queue);
    model->showUpNext();
    EXPECT_EQ(pane.size(), 1);
    EXPECT_EQ(calls, (QStringList {"open now-playing", "open now-playing"}));
}
