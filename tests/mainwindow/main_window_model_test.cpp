#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/mainwindow/model_services.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fixture_library.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_home.h"
#include "velmo/app/mac_app_services.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/integration/mac_spotlight_indexer.h"
#include "velmo/mainwindow/main_window_file_panels.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/playerviews/mac_player_inspector.h"
#include "velmo/playerviews/mac_player_window_state.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using Section = MacLibrarySection;
using Kind = MacNavigationDestination::Kind;

namespace {

// The seams, each noting what it was asked in one journal.
class RecordingPanels : public MainWindowFilePanels {
public:
    explicit RecordingPanels(QStringList &journal) : m_journal(journal) { }
    void presentMusicImportPanel() override { m_journal << QStringLiteral("panel.importMusic"); }
    void importPlaylists() override { m_journal << QStringLiteral("panel.importPlaylists"); }
    void exportPlaylist(const Playlist &playlist) override
    {
        m_journal << QStringLiteral("panel.export ") + playlist.name;
    }

private:
    QStringList &m_journal;
};

class RecordingInspector : public MacPlayerInspector {
public:
    explicit RecordingInspector(QStringList &journal) : m_journal(journal) { }
    void showQueue() override { m_journal << QStringLiteral("inspector.queue"); }

private:
    QStringList &m_journal;
};

class RecordingSpotlight : public MacSpotlightIndexer {
public:
    int schedules = 0;
    bool keeps = true;
    bool keepsIndex() const override { return keeps; }
    void schedule(const QList<MacAlbum> &, const QList<MacArtistSummary> &, const QList<Playlist> &,
        const QHash<QUuid, QList<MacTrack>> &) override
    {
        ++schedules;
    }
};

class AnsweringRemoval : public RemovalConfirmation {
public:
    bool answer = false;
    QList<MacTrack> asked;
    void confirmRemoveTracksFromLibrary(
        const QList<MacTrack> &tracks, MacLibrary &, DesktopPlayer &, Done done) override
    {
        asked = tracks;
        done(answer);
    }
};

// The model over a service container in a temporary home: the real library
// and the real player on the fake engine.
class MainWindowModelTest : public test::TempHomeTest {
protected:
    test::RecordingServices recording;
    std::unique_ptr<MacAppServices> services = std::make_unique<MacAppServices>(recording.factories());
    QStringList journal;
    RecordingPanels panels {journal};
    RecordingInspector inspector {journal};
    RecordingSpotlight spotlight;
    AnsweringRemoval removal;
    int analyses = 0;
    std::unique_ptr<MainWindowModel> model;

    MacLibrary &library() { return services->library(); }

    std::unique_ptr<ArtistNewsService> news;

    MainWindowModel &makeModel()
    {
        MainWindowModel::Services s = test::requiredModelServices(*services);
        s.scheduleLocalAnalysis = [this] {
            ++analyses;
            services->scheduleLocalAnalysis();
        };
        s.openWindow = [this](const QString &id) { journal << QStringLiteral("open ") + id; };
        s.scanWatchedFoldersIfDue = [this](Date, double minimumInterval) -> QCoro::Task<> {
            journal << QStringLiteral("scan %1").arg(minimumInterval);
            co_return;
        };
        s.filePanels = &panels;
        s.inspector = &inspector;
        s.spotlight = &spotlight;
        s.removal = &removal;
        s.news = news.get();
        model = std::make_unique<MainWindowModel>(std::move(s));
        return *model;
    }

    void importFixtures() { ASSERT_TRUE(test::importFixtureLibrary(library())); }

    const MacTrack &trackTitled(const QString &title)
    {
        for (const MacTrack &track : library().tracks()) {
            if (track.descriptor.title == title)
                return track;
        }
        static const MacTrack none;
        ADD_FAILURE() << "no track " << qPrintable(title);
        return none;
    }

    QSet<QString> allIDs()
    {
        QSet<QString> ids;
        for (const MacTrack &track : library().tracks())
            ids.insert(track.libraryID);
        return ids;
    }

    static QStringList titles(const QList<MacTrack> &tracks)
    {
        QStringList result;
        for (const MacTrack &track : tracks)
            result << (track.metadataOverride ? track.metadataOverride->title : track.descriptor.title);
        return result;
    }

    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
    }
};

} // namespace

// The search finds what the user sees: an edited title by its new text, not
// by the tag it replaced; a blank search filters nothing; the sidebar's
// counts never follow it.
TEST_F(MainWindowModelTest, SearchFindsTheDisplayedTexts)
{
    importFixtures();
    const MacTrack &streetlights = trackTitled(QStringLiteral("Streetlights"));
    ASSERT_TRUE(library().applyMetadataOverride(streetlights.libraryID, QStringLiteral("Neon Avenue"),
        streetlights.descriptor.artist, streetlights.descriptor.album));
    MainWindowModel &m = makeModel();

    m.setSearch(QStringLiteral("NEON"));
    EXPECT_EQ(titles(m.filteredTracks()), QStringList {QStringLiteral("Neon Avenue")});
    m.setSearch(QStringLiteral("streetlights"));
    EXPECT_TRUE(m.filteredTracks().isEmpty());
    EXPECT_EQ(m.detailPage(), DetailPage::shelf);

    m.setSearch(QStringLiteral(" \n\t "));
    EXPECT_EQ(m.filteredTracks().size(), 9);
    EXPECT_EQ(m.filteredAlbums().size(), 3);
    EXPECT_EQ(m.artistList().size(), 3);
    EXPECT_TRUE(m.showsClearSearch());

    // Albums by title or artist; the artists of the found songs; favourites
    // of the found songs.
    m.setSearch(QStringLiteral("moon"));
    ASSERT_EQ(m.filteredAlbums().size(), 1);
    EXPECT_EQ(m.filteredAlbums()[0].title, QStringLiteral("Paper Moons"));
    m.setSearch(QStringLiteral("kites"));
    ASSERT_EQ(m.artistList().size(), 1);
    EXPECT_EQ(m.artistList()[0].name, QStringLiteral("June Parade"));
    library().toggleFavorite(trackTitled(QStringLiteral("Kites")));
    library().toggleFavorite(trackTitled(QStringLiteral("Foghorn")));
    EXPECT_EQ(titles(m.favoriteTracks()), QStringList {QStringLiteral("Kites")});
    EXPECT_EQ(m.sidebarCountRows()[0].count, QStringLiteral("9"));
    EXPECT_EQ(m.sidebarCountRows()[3].count, QStringLiteral("2"));

    // Playlists by name or by a song inside.
    services->intelligenceLibrary().createPlaylist(
        QStringLiteral("Road Trip"), {Track::fromMacTrack(trackTitled(QStringLiteral("Low Tide")))});
    const auto playlistNames = [&m] {
        QStringList names;
        for (const Playlist &playlist : m.filteredPlaylists())
            names << playlist.name;
        return names;
    };
    m.setSearch(QStringLiteral("low tide"));
    EXPECT_TRUE(playlistNames().contains(QStringLiteral("Road Trip")));
    m.setSearch(QStringLiteral("ROAD"));
    EXPECT_EQ(playlistNames(), QStringList {QStringLiteral("Road Trip")});
    m.setSearch(QStringLiteral("  "));
    EXPECT_EQ(m.filteredPlaylists(), services->intelligenceLibrary().playlists());

    // Sorted by title.
    m.setSearch(QString());
    m.setAlbumSort(MacAlbumSort::title);
    QStringList albumTitles;
    for (const MacAlbum &album : m.filteredAlbums())
        albumTitles << album.title;
    EXPECT_EQ(albumTitles,
        (QStringList {QStringLiteral("Blue Hour"), QStringLiteral("Paper Moons"), QStringLiteral("Salt & Static")}));
}

// One title edit: the player hears of the new list once and the analysis is
// scheduled once; a change that no signature holds starts neither.
TEST_F(MainWindowModelTest, EditingATitleSyncsThePlayerAndTheAnalysisOnce)
{
    importFixtures();
    MainWindowModel &m = makeModel();
    QSignalSpy synced(&services->player(), &DesktopPlayer::knownLibraryTracksChanged);
    const MacTrack &kites = trackTitled(QStringLiteral("Kites"));

    ASSERT_TRUE(library().applyMetadataOverride(
        kites.libraryID, QStringLiteral("Paper Kites"), kites.descriptor.artist, kites.descriptor.album));
    EXPECT_EQ(synced.count(), 1);
    EXPECT_EQ(analyses, 1);
    EXPECT_EQ(spotlight.schedules, 1);
    EXPECT_EQ(services->player().knownLibraryTracks(), library().tracks());

    library().toggleFavorite(library().tracks().first());
    EXPECT_EQ(synced.count(), 1);
    EXPECT_EQ(analyses, 1);
    EXPECT_EQ(m.trackSignatures().size(), 9);
}

// A search index that does not exist is handed nothing: gathering the
// albums, artists and playlists for it would walk the whole library on the
// main thread at every change.
TEST_F(MainWindowModelTest, AnIndexThatIsNotKeptIsHandedNothing)
{
    importFixtures();
    spotlight.keeps = false;
    makeModel();
    const MacTrack &kites = trackTitled(QStringLiteral("Kites"));
    ASSERT_TRUE(library().applyMetadataOverride(
        kites.libraryID, QStringLiteral("Paper Kites"), kites.descriptor.artist, kites.descriptor.album));
    library().toggleFavorite(library().tracks().first());
    QCoreApplication::processEvents();
    EXPECT_EQ(analyses, 1);
    EXPECT_EQ(spotlight.schedules, 0);
}

// The model holds the library as it found it and compares the first change
// with that; the search finds what the tracks say after the change.
TEST_F(MainWindowModelTest, TheFirstChangeIsComparedWithTheLibraryAsTheModelFoundIt)
{
    importFixtures();
    MainWindowModel &m = makeModel();
    QSignalSpy synced(&services->player(), &DesktopPlayer::knownLibraryTracksChanged);

    QList<MacTrack> years = library().tracks();
    for (MacTrack &track : years)
        track.descriptor.year += 1;
    library().setTracks(years);
    EXPECT_EQ(synced.count(), 0);
    EXPECT_EQ(analyses, 0);
    EXPECT_EQ(spotlight.schedules, 0);

    const MacTrack &kites = trackTitled(QStringLiteral("Kites"));
    ASSERT_TRUE(library().applyMetadataOverride(
        kites.libraryID, QStringLiteral("Paper Kites"), kites.descriptor.artist, kites.descriptor.album));
    EXPECT_EQ(synced.count(), 1);
    EXPECT_EQ(analyses, 1);
    EXPECT_EQ(spotlight.schedules, 1);
    m.setSearch(QStringLiteral("paper kites"));
    EXPECT_EQ(titles(m.filteredTracks()), QStringList {QStringLiteral("Paper Kites")});
}

// The stored start section applies once, and only as an exact raw value.
TEST_F(MainWindowModelTest, TheStoredStartSectionAppliesOnce)
{
    MainWindowModel &m = makeModel();
    m.setStartupDestination(QStringLiteral("songs"));
    QCoro::Task<> first = m.startupTask();
    QCoro::waitFor(first);
    EXPECT_EQ(m.section(), Section::shelf);
    EXPECT_FALSE(m.hasAppliedStartupDestination());

    m.setStartupDestination(QStringLiteral("Songs"));
    QCoro::Task<> second = m.startupTask();
    QCoro::waitFor(second);
    EXPECT_EQ(m.section(), Section::songs);
    m.selectSection(Section::albums);
    QCoro::Task<> third = m.startupTask();
    QCoro::waitFor(third);
    EXPECT_EQ(m.section(), Section::albums);
}

QCoro::Task<Result<AIService::ArtistNews>> noNews(QString, QDateTime)
{
    co_return Error::failure(QStringLiteral("No news."));
}

// The start-up refresh sends the library's artist names only while online
// features are on.
TEST_F(MainWindowModelTest, TheStartUpNewsRefreshWaitsForOnlineFeatures)
{
    importFixtures();
    int fetches = 0;
    news = std::make_unique<ArtistNewsService>(services->intelligenceLibrary(),
        ArtistNewsService::Options {std::nullopt,
            [&fetches](QString artist, QDateTime now) {
                ++fetches;
                return noNews(std::move(artist), std::move(now));
            },
            {}});
    MainWindowModel &m = makeModel();
    services->defaults().set(OnlineFeatures::kEnabledKey, false);
    QCoro::Task<> offline = m.startupTask();
    QCoro::waitFor(offline);
    m.handleScenePhaseChange(MainWindowModel::ScenePhase::active);
    QCoreApplication::processEvents();
    EXPECT_EQ(fetches, 0);

    services->defaults().set(OnlineFeatures::kEnabledKey, true);
    QCoro::Task<> online = m.startupTask();
    QCoro::waitFor(online);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fetches == 1; }, 5000));
}

// Removing the last track opens the settings once per window; so does the
// start-up work over an empty library.
TEST_F(MainWindowModelTest, AnEmptiedLibraryOpensOnboardingOnce)
{
    importFixtures();
    MainWindowModel &m = makeModel();
    library().removeTracks(allIDs());
    ASSERT_TRUE(library().tracks().isEmpty());
    EXPECT_TRUE(m.showingSettings());
    EXPECT_TRUE(m.hasPresentedImportOnboarding());
    EXPECT_EQ(m.detailPage(), DetailPage::emptyLibrary);

    m.closeSettings();
    importFixtures();
    library().removeTracks(allIDs());
    const int schedules = spotlight.schedules;
    QCoro::Task<> work = m.runStartupWork();
    QCoro::waitFor(work);
    EXPECT_FALSE(m.showingSettings());
    EXPECT_EQ(journal, QStringList {QStringLiteral("scan 30")});
    EXPECT_EQ(spotlight.schedules, schedules + 1);
}

// A request waiting from before the model is carried out and acknowledged;
// so is one that arrives later.
TEST_F(MainWindowModelTest, NavigationRequestsAreCarriedOutAndAcknowledged)
{
    MacNavigationRequests &requests = services->navigationRequests();
    requests.post(Kind::search);
    MainWindowModel &m = makeModel();
    EXPECT_FALSE(requests.pending());
    EXPECT_EQ(m.section(), Section::songs);
    EXPECT_EQ(m.searchScope(), MacSearchScope::localLibrary);
    settle();
    EXPECT_TRUE(m.searchFocused());

    requests.post(Kind::nowPlaying);
    requests.post(Kind::addMusic);
    requests.post(Kind::receiveMusic);
    requests.post(Kind::settings);
    EXPECT_FALSE(requests.pending());
    EXPECT_EQ(journal, (QStringList {QStringLiteral("open now-playing"), QStringLiteral("panel.importMusic")}));
    EXPECT_TRUE(m.showingReceiver());
    EXPECT_TRUE(m.showingSettings());

    // The Apple Music artist page covers the page; Shelf closes it.
    const AppleMusicArtistRequest artist {
        QUuid::createUuid(), QStringLiteral("Night Owls"), std::nullopt, std::nullopt};
    requests.post(MacNavigationDestination::appleMusicArtist(artist));
    EXPECT_EQ(m.artistShortcut(), artist);
    EXPECT_EQ(m.section(), Section::songs);
    EXPECT_EQ(m.artistShortcutReturnTitle(), QStringLiteral("Back to Songs"));
    EXPECT_TRUE(m.windowToolbarControls().isEmpty());
    requests.post(Kind::shelf);
    EXPECT_FALSE(m.artistShortcut());
    EXPECT_EQ(m.section(), Section::shelf);
}

// Links go to the looked-up page, or to the section's list when nothing is
// found; any link that parses closes the open pages first.
TEST_F(MainWindowModelTest, LinksOpenTheLookedUpPage)
{
    importFixtures();
    MainWindowModel &m = makeModel();
    const MacAlbum blueHour = library().albums().first();

    m.openDeepLink(albumDeepLinkURL(blueHour.key));
    EXPECT_EQ(m.section(), Section::albums);
    EXPECT_EQ(m.browseDestination(), MacBrowseDestination::album(blueHour.key));
    EXPECT_EQ(m.detailPage(), DetailPage::album);
    EXPECT_EQ(m.albumBackLabel(), QStringLiteral("Albums"));
    EXPECT_FALSE(m.showsControlsInPageHeader());

    m.openDeepLink(albumDeepLinkURL(QStringLiteral("no such album")));
    EXPECT_FALSE(m.browseDestination());
    EXPECT_EQ(m.detailPage(), DetailPage::albums);

    m.openDeepLink(QStringLiteral("velmox://playlist/not-a-uuid"));
    EXPECT_EQ(m.section(), Section::playlists);
    EXPECT_FALSE(m.browseDestination());
    EXPECT_EQ(m.detailPage(), DetailPage::playlists);

    const Playlist trip = services->intelligenceLibrary().createPlaylist(QStringLiteral("Road Trip"));
    m.selectSection(Section::shelf);
    m.openDeepLink(deepLinkURL(QStringLiteral("playlist"), trip.id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_EQ(m.detailPage(), DetailPage::playlist);

    m.openDeepLink(deepLinkURL(QStringLiteral("artist"), QStringLiteral("Night Owls")));
    EXPECT_EQ(m.detailPage(), DetailPage::artist);
    m.openDeepLink(deepLinkURL(QStringLiteral("artist"), QStringLiteral("night owls")));
    EXPECT_EQ(m.detailPage(), DetailPage::artists);

    // A now-playing link closes the open page and the Apple Music page too.
    m.openArtist({QStringLiteral("Night Owls"), {}, {}});
    services->navigationRequests().post(MacNavigationDestination::appleMusicArtist(
        {QUuid::createUuid(), QStringLiteral("Night Owls"), std::nullopt, std::nullopt}));
    ASSERT_TRUE(m.artistShortcut());
    m.openDeepLink(QStringLiteral("velmox://settings"));
    EXPECT_TRUE(m.artistShortcut());
    m.openDeepLink(nowPlayingDeepLinkURL);
    EXPECT_FALSE(m.artistShortcut());
    EXPECT_FALSE(m.browseDestination());
    EXPECT_EQ(m.section(), Section::artists);
    EXPECT_EQ(journal.last(), QStringLiteral("open now-playing"));

    // From the Shelf an album page says so; from an artist it returns there.
    m.selectSection(Section::shelf);
    m.openAlbum(blueHour);
    EXPECT_EQ(m.albumBackLabel(), QStringLiteral("Shelf"));
    m.openAlbumFromArtist(blueHour, QStringLiteral("Night Owls"));
    m.openAlbumKeepingOrigin(library().albums().last());
    EXPECT_EQ(m.albumBackLabel(), QStringLiteral("Night Owls"));
    m.goBackFromAlbum();
    EXPECT_EQ(m.browseDestination(), MacBrowseDestination::artist(QStringLiteral("Night Owls")));

    // A new playlist from the sheet, opened outside Playlists, ends on its page.
    m.startNewPlaylist();
    m.setNewPlaylistName(QStringLiteral("   "));
    m.createPlaylistFromSheet();
    EXPECT_EQ(m.section(), Section::playlists);
    EXPECT_EQ(m.detailPage(), DetailPage::playlist);
    EXPECT_EQ(m.selectedPlaylist()->name, QStringLiteral("New Playlist"));
    EXPECT_TRUE(m.newPlaylistName().isEmpty());
}

// The sidebar's section buttons.
TEST_F(MainWindowModelTest, SelectSection)
{
    importFixtures();
    MainWindowModel &m = makeModel();

    // The current section again closes an open page.
    m.selectSection(Section::albums);
    m.openAlbum(library().albums().first());
    EXPECT_TRUE(m.sidebarSectionRows()[1].title == QStringLiteral("Albums") && !m.sidebarSectionRows()[1].selected);
    m.selectSection(Section::albums);
    EXPECT_FALSE(m.browseDestination());
    EXPECT_TRUE(m.sidebarSectionRows()[1].selected);

    // The Hub again asks it to go back to its root.
    m.selectSection(Section::hub);
    m.selectSection(Section::hub);
    EXPECT_EQ(m.hubRootRequest(), 2);

    // From the Apple Music scope: the chosen section, the scope back home.
    m.setSearchScope(MacSearchScope::appleMusic);
    EXPECT_EQ(m.section(), Section::hub);
    EXPECT_EQ(m.appleMusicRootRequest(), 1);
    // No Apple Music account here: the page searches the catalogue.
    EXPECT_EQ(m.searchPrompt(), QStringLiteral("Search the Apple Music catalog"));
    m.selectSection(Section::artists);
    EXPECT_EQ(m.section(), Section::artists);
    EXPECT_EQ(m.searchScope(), MacSearchScope::localLibrary);

    // The Apple Music page over an open page: the current section closes only it.
    m.openArtist(library().artistSummaries().first());
    services->navigationRequests().post(MacNavigationDestination::appleMusicArtist(
        {QUuid::createUuid(), QStringLiteral("June Parade"), std::nullopt, std::nullopt}));
    EXPECT_EQ(m.sidebarSectionRows()[6].title, QStringLiteral("Hub"));
    EXPECT_TRUE(m.sidebarSectionRows()[6].selected);
    m.selectSection(Section::artists);
    EXPECT_FALSE(m.artistShortcut());
    EXPECT_EQ(m.detailPage(), DetailPage::artist);

    // Apple Music access lost while searching it: the local scope on Songs.
    m.setSearchScope(MacSearchScope::appleMusic);
    m.appleMusicAccessDidChange(MacAppleMusicPlayer::Access::unavailable);
    EXPECT_EQ(m.searchScope(), MacSearchScope::localLibrary);
    EXPECT_EQ(m.section(), Section::songs);
}

// The Apple Music search source is offered only while access is ready: over
// the catalogue, while online features are on; reading it sends nothing.
TEST_F(MainWindowModelTest, AppleMusicScopeFollowsAccess)
{
    test::FakeHttpServer server;
    MacAppServices::Factories f = recording.factories();
    const QString base = server.baseUrl().toString();
    f.endpoints = [base] {
        return OnlineEndpoints({base + QLatin1Char('/'), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    };
    services.reset();
    services = std::make_unique<MacAppServices>(f);
    MainWindowModel &m = makeModel();
    const auto offersSource = [&] {
        const QList<ToolbarControl> controls = m.toolbarControls();
        return std::any_of(controls.cbegin(), controls.cend(),
            [](const ToolbarControl &control) { return control.kind == ToolbarControl::Kind::searchSource; });
    };
    const auto refresh = [&] { return test::finish(services->appleMusic().refreshAccess()); };
    MacAppleMusicPlayer &appleMusic = services->appleMusic();
    EXPECT_FALSE(offersSource());

    services->online().setEnabled(true);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(appleMusic.access(), MacAppleMusicPlayer::Access::ready);
    EXPECT_TRUE(offersSource());
    m.setSearchScope(MacSearchScope::appleMusic);

    services->online().setEnabled(false);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(appleMusic.access(), MacAppleMusicPlayer::Access::unavailable);
    EXPECT_EQ(appleMusic.message(),
        QStringLiteral("Apple Music is temporarily unavailable. Check your connection and try again."));
    EXPECT_FALSE(offersSource());
    EXPECT_EQ(m.searchScope(), MacSearchScope::localLibrary);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The menu's commands as the window offers them.
TEST_F(MainWindowModelTest, CommandActions)
{
    MainWindowModel &m = makeModel();
    // An empty library: nothing to send.
    m.commandActions().sendToPhone();
    EXPECT_FALSE(m.showingTransfer());

    importFixtures();
    EXPECT_FALSE(m.commandActions().exportPlaylist);
    const Playlist trip = services->intelligenceLibrary().createPlaylist(QStringLiteral("Road Trip"));
    m.openPlaylist(trip);
    MacCommandActions actions = m.commandActions();
    ASSERT_TRUE(actions.exportPlaylist);
    actions.exportPlaylist();
    m.deletePlaylist(trip.id);
    EXPECT_FALSE(m.commandActions().exportPlaylist);

    actions = m.commandActions();
    actions.sendToPhone();
    EXPECT_TRUE(m.showingTransfer());
    actions.showQueue();
    actions.importMusic();
    actions.importPlaylist();
    EXPECT_EQ(journal,
        (QStringList {QStringLiteral("panel.export Road Trip"), QStringLiteral("inspector.queue"),
            QStringLiteral("open now-playing"), QStringLiteral("panel.importMusic"),
            QStringLiteral("panel.importPlaylists")}));

    m.setSearchScope(MacSearchScope::appleMusic);
    actions.navigate(Section::favorites);
    EXPECT_EQ(m.section(), Section::favorites);
    EXPECT_EQ(m.searchScope(), MacSearchScope::appleMusic);
    actions.newPlaylist();
    EXPECT_TRUE(m.showingNewPlaylist());

    // Delete: nothing selected does nothing; a cancelled confirmation keeps
    // the selection, a confirmed one clears it.
    m.removeSelectedSongs();
    EXPECT_TRUE(removal.asked.isEmpty());
    m.setSelectedTrackIDs({library().tracks()[2].libraryID, library().tracks()[0].libraryID});
    m.removeSelectedSongs();
    ASSERT_EQ(removal.asked.size(), 2);
    EXPECT_EQ(removal.asked[0].libraryID, library().tracks()[0].libraryID);
    EXPECT_EQ(m.selectedTrackIDs().size(), 2);
    removal.answer = true;
    m.removeSelectedSongs();
    EXPECT_TRUE(m.selectedTrackIDs().isEmpty());

    // Coming back asks for a rescan; leaving saves the player's state.
    journal.clear();
    m.handleScenePhaseChange(MainWindowModel::ScenePhase::active);
    EXPECT_EQ(journal, QStringList {QStringLiteral("scan 30")});
    m.handleScenePhaseChange(MainWindowModel::ScenePhase::background);
    EXPECT_EQ(MainWindowModel::scenePhase(true, false, Qt::WindowNoState), MainWindowModel::ScenePhase::inactive);
    EXPECT_EQ(MainWindowModel::scenePhase(true, true, Qt::WindowMinimized), MainWindowModel::ScenePhase::background);
    EXPECT_EQ(MainWindowModel::scenePhase(true, true, Qt::WindowFullScreen), MainWindowModel::ScenePhase::active);
}

// "Show Up Next" over the container's window state on the details pane:
// the queue pane with one change, then the window; again: no change.
TEST_F(MainWindowModelTest, ShowUpNextChoosesTheContainersQueuePaneOnce)
{
    MainWindowModel::Services s = test::requiredModelServices(*services);
    s.openWindow = [this](const QString &id) { journal << QStringLiteral("open ") + id; };
    MacPlayerWindowState &state = services->playerWindowState();
    s.inspector = &state;
    model = std::make_unique<MainWindowModel>(std::move(s));
    EXPECT_EQ(state.inspector(), MacPlayerInspectorMode::lyrics);
    state.setInspector(MacPlayerInspectorMode::details);
    QSignalSpy changed(&state, &MacPlayerWindowState::inspectorChanged);
    model->commandActions().showQueue();
    EXPECT_EQ(state.inspector(), MacPlayerInspectorMode::queue);
    EXPECT_EQ(changed.size(), 1);
    model->commandActions().showQueue();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(journal, (QStringList {"open now-playing", "open now-playing"}));
}
