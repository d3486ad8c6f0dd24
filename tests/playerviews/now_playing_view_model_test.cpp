// The now-playing window's view-model over the real player on a fake engine:
// the stage's sizes and quality texts, the inspector's panes by mode and
// their identity, the share sheet and its card, the favourite, auto-follow
// and the artwork-animation states.
#include "tests/playback/player_fixture.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/playerviews/mac_player_inspector_panes.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/now_playing_view_model.h"
#include "velmo/playerviews/player_view_model.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

using namespace velmo;

namespace {

MacTrack described(const QString &fileName, std::optional<qint64> rate, std::optional<bool> lossless = std::nullopt)
{
    MacTrack track;
    track.descriptor.fileName = fileName;
    track.descriptor.sampleRateHz = rate;
    track.descriptor.isLossless = lossless;
    return track;
}

// Brings the given items; the first shows an error, the second asks for
// the prompt editor.
class FakeMoreItems : public MacNowPlayingMoreItems {
public:
    QList<Item> items(const MacTrack &track, const Hooks &hooks) override
    {
        using Kind = Item::Kind;
        return {{QStringLiteral("Fail"), QStringLiteral("sparkles"), true, [hooks] { hooks.showError("No motion"); },
                    Kind::action, QStringLiteral("fake.fail")},
            {QStringLiteral("Customize"), QStringLiteral("pencil"), true,
                [hooks, id = track.libraryID] { hooks.customize(id.toUtf8()); }, Kind::action, {}}};
    }
};

// A divider and a note after one action; tells its observer when asked to.
class ChangingMoreItems : public MacNowPlayingMoreItems {
public:
    QList<Item> items(const MacTrack &, const Hooks &) override
    {
        using Kind = Item::Kind;
        QList<Item> items {
            {{}, {}, true, {}, Kind::divider, {}}, {QStringLiteral("Note"), {}, true, {}, Kind::inactiveText, {}}};
        for (int i = 0; i < count; ++i)
            items.append({QStringLiteral("Act"), {}, true, [] {}, Kind::action, QStringLiteral("act")});
        return items;
    }
    void observe(std::function<void()> changed) override { observer = std::move(changed); }

    int count = 1;
    std::function<void()> observer;
};

class NowPlayingViewModelTest : public test::PlayerTest {
protected:
    NowPlayingViewModelTest() { makePlayer(); }

    NowPlayingViewModel &makeModel(MacNowPlayingMoreItems *moreItems = nullptr)
    {
        playerModel = std::make_unique<PlayerViewModel>(
            PlayerViewModel::Services {player.get(), &library, &defaults, nullptr, nullptr, {}});
        NowPlayingViewModel::Services services;
        services.playerModel = playerModel.get();
        services.player = player.get();
        services.library = &library;
        services.windowState = &windowState;
        services.panes = &panes;
        services.accent = [] { return AppearanceColor {QColor(0x3d, 0x7b, 0xf5), QColor(0x5a, 0x92, 0xff)}; };
        services.moreItems = moreItems;
        model = std::make_unique<NowPlayingViewModel>(services);
        return *model;
    }

    // The library holds the tracks, and the player plays them from `start`.
    void playingInLibrary(const QString &ids, const QString &start)
    {
        library.setTracks(tracks(ids));
        playing(ids, start, QStringLiteral("Mix"));
    }

    // A details pane whose models count themselves.
    void registerDetails()
    {
        panes.registerPane(MacPlayerInspectorMode::details,
            {QUrl(QStringLiteral("qrc:/test/Details.qml")), [this](const MacTrack &track, QObject *parent) {
                 madeFor << track.libraryID;
                 return new QObject(parent);
             }});
    }

    MacLibrary library {std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath())};
    MacPlayerWindowState windowState;
    MacPlayerInspectorPanes panes;
    QStringList madeFor;
    std::unique_ptr<PlayerViewModel> playerModel;
    std::unique_ptr<NowPlayingViewModel> model;
};

} // namespace

TEST(NowPlayingRules, ArtworkSideFollowsTheStageWithinItsBounds)
{
    const struct {
        double width, height, side;
    } cases[] = {{500, 570, 285}, {1000, 1000, 430}, {500, 400, 250}, {320, 2000, 250}, {2000, 700, 350}};
    for (const auto &c : cases)
        EXPECT_EQ(NowPlayingViewModel::artworkSide(c.width, c.height), c.side) << c.width << "×" << c.height;
}

TEST(NowPlayingRules, QualityTextsOfTheBadgeAndOfTheShareCard)
{
    const struct {
        MacTrack track;
        QString badge;
        QString share;
    } cases[] = {
        {described("track.flac", 96000, true), "FLAC · 96 kHz", "Lossless · FLAC · 96 kHz"},
        {described("song.m4a", 44100), "M4A · 44.1 kHz", "M4A · 44.1 kHz"},
        {described("song.mp3", 44100, false), "MP3 · 44.1 kHz", "MP3 · 44.1 kHz"},
        {described("track", 88200), "88.2 kHz", "88.2 kHz"},
        {described("track", std::nullopt), "Local Music", "Local music"},
        {described("", std::nullopt, true), "Local Music", "Lossless"},
        {described("a.b.wav", 48000), "WAV · 48 kHz", "WAV · 48 kHz"},
        {described(".hidden", 0), "0 kHz", "0 kHz"},
        {described("trailing.", std::nullopt), "Local Music", "Local music"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NowPlayingViewModel::qualityText(c.track), c.badge) << qPrintable(c.track.descriptor.fileName);
        EXPECT_EQ(NowPlayingViewModel::shareQualityText(c.track), c.share) << qPrintable(c.track.descriptor.fileName);
    }
    EXPECT_EQ(NowPlayingViewModel::sampleRateText(22050), "22.1 kHz");
    EXPECT_EQ(NowPlayingViewModel::sampleRateText(192000), "192 kHz");
}

// Only Up Next has a pane: the stored lyrics show Up Next and stay stored;
// the segments offer only panes that exist; an equal choice writes nothing.
TEST_F(NowPlayingViewModelTest, AStoredModeWithoutAPaneShowsUpNextAndStaysStored)
{
    playingInLibrary("a b", "a");
    QSignalSpy stored(&windowState, &MacPlayerWindowState::inspectorChanged);
    NowPlayingViewModel &m = makeModel();
    EXPECT_EQ(m.inspectorModes(), QStringList {"queue"});
    EXPECT_EQ(m.inspectorTitles(), QStringList {"Up Next"});
    EXPECT_EQ(m.inspectorMode(), "queue");
    EXPECT_EQ(m.inspectorTitle(), "Up Next");
    EXPECT_EQ(m.paneIdentity(), "queue|a");
    EXPECT_EQ(m.paneSource(), MacPlayerInspectorPanes::kQueuePane);
    EXPECT_EQ(windowState.inspector(), MacPlayerInspectorMode::lyrics);

    m.selectInspector("details");
    m.selectInspector("Queue");
    EXPECT_EQ(stored.count(), 0);
    m.selectInspector("queue");
    m.selectInspector("queue");
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(windowState.inspector(), MacPlayerInspectorMode::queue);
}

// A registered pane is offered in case order and shown once chosen; its
// model is made anew for every mode and track, and the old one goes.
TEST_F(NowPlayingViewModelTest, ARegisteredPaneIsMadeAnewForEveryModeAndTrack)
{
    playingInLibrary("a b", "a");
    windowState.setInspector(MacPlayerInspectorMode::details);
    NowPlayingViewModel &m = makeModel();
    QSignalSpy pane(&m, &NowPlayingViewModel::paneChanged);
    EXPECT_EQ(m.inspectorMode(), "queue");

    registerDetails();
    EXPECT_EQ(m.inspectorModes(), (QStringList {"queue", "details"}));
    EXPECT_EQ(m.inspectorTitles(), (QStringList {"Up Next", "Details"}));
    EXPECT_EQ(m.inspectorMode(), "details");
    EXPECT_EQ(m.inspectorTitle(), "Details");
    EXPECT_EQ(m.paneIdentity(), "details|a");
    EXPECT_EQ(m.paneSource(), QUrl("qrc:/test/Details.qml"));
    QPointer<QObject> first = m.paneModel();
    ASSERT_TRUE(first);

    player->next();
    settle();
    EXPECT_EQ(m.paneIdentity(), "details|b");
    QPointer<QObject> second = m.paneModel();
    EXPECT_NE(second, first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    // An edit of the playing track's tags keeps its pane.
    QList<MacTrack> edited = library.tracks();
    edited[1].descriptor.title = QStringLiteral("Renamed");
    library.setTracks(edited);
    player->syncLibraryTracks(library.tracks());
    EXPECT_EQ(m.paneModel(), second);

    m.selectInspector("queue");
    EXPECT_EQ(m.paneIdentity(), "queue|b");
    EXPECT_EQ(m.paneModel(), nullptr);
    m.selectInspector("details");
    EXPECT_EQ(madeFor, (QStringList {"a", "b", "b"}));
    EXPECT_EQ(pane.count(), 4);
}

// The sheet opens only with a composer and a track; its card follows the
// player in place; it closes when its track leaves the library or the
// player has none.
TEST_F(NowPlayingViewModelTest, TheShareSheetClosesWhenItsTrackIsGone)
{
    playingInLibrary("a b c", "a");
    NowPlayingViewModel &m = makeModel();
    m.share();
    EXPECT_FALSE(m.showingShareComposer());

    m.setShareComposer(QUrl(QStringLiteral("qrc:/test/Composer.qml")));
    m.share();
    ASSERT_TRUE(m.showingShareComposer());
    NowPlayingShareCard *card = m.shareCard();
    EXPECT_EQ(card->title(), "Song a");
    EXPECT_EQ(card->artist(), "Artist");
    EXPECT_EQ(card->quality(), "FLAC");
    EXPECT_EQ(card->kind(), "nowPlaying");
    clock->advance(3);
    player->seek(42);
    settle();
    EXPECT_EQ(card->elapsed(), 42);
    EXPECT_EQ(m.shareCard(), card);

    const std::optional<MacNowPlayingShareCardData> data = m.shareCardData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->title, "Song a");
    EXPECT_EQ(data->quality, "FLAC");
    EXPECT_EQ(data->elapsed, 42);
    EXPECT_FALSE(data->artwork);
    EXPECT_EQ(data->accent.dark, QColor(0x5a, 0x92, 0xff));
    EXPECT_EQ(data->kind, MacNowPlayingShareCardData::Kind::nowPlaying);

    // Another track of the library keeps the sheet; its own removal closes it.
    library.removeTracks({"c"});
    player->syncLibraryTracks(library.tracks());
    EXPECT_TRUE(m.showingShareComposer());
    library.removeTracks({"a"});
    player->syncLibraryTracks(library.tracks());
    EXPECT_FALSE(m.showingShareComposer());

    m.share();
    ASSERT_TRUE(m.showingShareComposer());
    library.removeTracks({"b"});
    player->syncLibraryTracks(library.tracks());
    EXPECT_FALSE(m.hasTrack());
    EXPECT_FALSE(m.showingShareComposer());
    EXPECT_FALSE(m.shareCardData());
}

TEST_F(NowPlayingViewModelTest, TheHeartAndAutoFollowChangeTheirServices)
{
    playingInLibrary("a b", "a");
    NowPlayingViewModel &m = makeModel();
    QSignalSpy favorite(&m, &NowPlayingViewModel::favoriteChanged);
    EXPECT_EQ(m.favoriteName(), "Favorite");
    m.toggleFavorite();
    EXPECT_TRUE(library.favoriteIDs().contains("a"));
    EXPECT_TRUE(m.isFavorite());
    EXPECT_EQ(m.favoriteName(), "Remove from Favorites");
    player->next();
    settle();
    EXPECT_FALSE(m.isFavorite());
    EXPECT_EQ(favorite.count(), 2);

    const int saves = preferences.saves;
    const bool before = player->autoFollowEnabled();
    m.toggleAutoFollow();
    EXPECT_EQ(player->autoFollowEnabled(), !before);
    EXPECT_EQ(m.autoFollowEnabled(), !before);
    EXPECT_EQ(preferences.saves, saves + 1);
}

// The "More" items reach the alert and the prompt request; every request
// has a new id; clearing one state leaves the other.
TEST_F(NowPlayingViewModelTest, MoreItemsRaiseTheAlertAndThePromptRequest)
{
    FakeMoreItems items;
    NowPlayingViewModel &empty = makeModel(&items);
    EXPECT_TRUE(empty.moreItems().isEmpty());

    playingInLibrary("a", "a");
    NowPlayingViewModel &m = makeModel(&items);
    ASSERT_EQ(m.moreItems().size(), 2);
    EXPECT_EQ(m.moreItems()[0].toMap()["title"], "Fail");

    m.triggerMoreItem(1);
    const QString firstID = m.artworkMotionPromptID();
    ASSERT_FALSE(firstID.isEmpty());
    EXPECT_EQ(m.artworkMotionPrompt()->data, "a");
    m.triggerMoreItem(1);
    EXPECT_NE(m.artworkMotionPromptID(), firstID);

    m.triggerMoreItem(0);
    EXPECT_EQ(m.artworkMotionError(), "No motion");
    m.clearArtworkMotionError();
    EXPECT_EQ(m.artworkMotionError(), "");
    EXPECT_FALSE(m.artworkMotionPromptID().isEmpty());
    m.clearArtworkMotionPrompt();
    EXPECT_TRUE(m.artworkMotionPromptID().isEmpty());
    m.triggerMoreItem(7);
}

// Dividers and notes never act; a change of the source is asked for again,
// and the window stops listening when it goes.
TEST_F(NowPlayingViewModelTest, MoreItemsCarryTheirKindAndAskAgainOnChange)
{
    playingInLibrary("a", "a");
    ChangingMoreItems items;
    {
        NowPlayingViewModel &m = makeModel(&items);
        ASSERT_EQ(m.moreItems().size(), 3);
        const QVariantMap divider = m.moreItems()[0].toMap();
        EXPECT_EQ(divider["kind"], "divider");
        EXPECT_EQ(divider["enabled"], false);
        EXPECT_EQ(m.moreItems()[1].toMap()["kind"], "text");
        EXPECT_EQ(m.moreItems()[1].toMap()["enabled"], false);
        EXPECT_EQ(m.moreItems()[2].toMap()["identifier"], "act");
        EXPECT_EQ(m.moreItems()[2].toMap()["enabled"], true);

        ASSERT_TRUE(items.observer);
        items.count = 2;
        items.observer();
        EXPECT_EQ(m.moreItems().size(), 4);
        model.reset();
    }
    EXPECT_FALSE(items.observer);
}
