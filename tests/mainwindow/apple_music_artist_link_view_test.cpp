// The Apple Music artist link in the main window: from an album's menu or
// the now-playing window to the lookup's page over the page below, with a
// stand-in artist page and the fake Apple Music service.
#include "platform/user_defaults.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/stand_in_artist_pages.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/artists/apple_music_artist_lookup.h"
#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/artist_tiles_model.h"
#include "velmo/browse/context_menus.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/library_pages.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/now_playing_view_model.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using Operation = test::FakeAppleMusicService::Operation;

namespace {

// Drives the main window by clicks and model calls, and checks how a request for an artist travels
// from a menu entry through the lookup to an artist page, a list of choices or a status with an
// action. A test builds the window or just its models, scripts the service, starts the request and
// waits for items found by object name. Answers, failures and holds are set before the request,
// because the lookup starts with it. Results are read from the items shown, the service's log of
// calls, the pages made and the shortcut held by model and view.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// Fills the artist in field order: identifier, name, genres and a last optional value left empty.
// With no genres, the choice list falls back to a general second line, which the namesakes test
// relies on.
AppleMusic::Artist artist(const char *id, const char *name, QStringList genres = {})
{
    return {{QString::fromUtf8(id)}, QString::fromUtf8(name), std::move(genres), std::nullopt};
}

// The two artists share a name and differ in identifier and genres. The identifier ends the object
// name of a choice, as in "artist.apple-music.choice.no1", so a test can pick one of two rows that
// read alike.
const AppleMusic::Artist owls = artist("no1", "Night Owls", {QStringLiteral("Indie Pop"), QStringLiteral("Rock")});
const AppleMusic::Artist otherOwls = artist("no2", "Night Owls");

// The fixture is handed the addresses of the service, the pages and the harness's artwork cache.
// It is declared last so that it would also be destroyed first, and TearDown resets it earlier
// still. A new member that the fixture points to belongs above it.
class AppleMusicArtistLinkViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    test::FakeAppleMusicService service;
    test::StandInArtistPages pages;
    AppleMusicArtistPages noPages;
    std::unique_ptr<test::MainWindowFixture> fixture;

    // Permission is granted from the start so that a lookup goes straight to its search. The
    // access test changes the status after open() and before it makes its request.
    void SetUp() override { service.status = AppleMusic::AuthorizationStatus::authorized; }
    void TearDown() override
    {
        // The window goes before the views it shows.
        delete harness.window();
        fixture.reset();
    }

    MainWindowModel &model() { return fixture->model(); }

    // Builds the views without loading a window, which is enough for tests that talk to the
    // models. The pages are kept by address, so pass a member of the test and not a temporary. An
    // ASSERT in here leaves only this function, so callers check the fixture themselves before
    // using it.
    void make(const AppleMusicArtistPages &artistPages)
    {
        ASSERT_TRUE(harness.importFixtureLibrary());
        test::MainWindowFixtureOptions options;
        options.artworkCache = &harness.artworkCache();
        options.artistPages = &artistPages;
        options.appleMusicService = &service;
        fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults(), options);
    }
    // The window on the Albums page.
    void open()
    {
        make(pages);
        // A failed import in make() returns here with no fixture, and the next statement would
        // dereference it.
        ASSERT_TRUE(fixture);
        ASSERT_TRUE(harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760}));
        harness.click(QStringLiteral("sidebar.Albums"));
    }

    // Returns the first album with that title from the imported library. A function with a result
    // cannot use ASSERT, so a missing album is recorded as a failure and an empty album is
    // returned.
    MacAlbum blueHour()
    {
        for (const MacAlbum &album : harness.library().albums()) {
            if (album.title == QStringLiteral("Blue Hour"))
                return album;
        }
        ADD_FAILURE() << "no Blue Hour";
        return {};
    }

    // Clicks "View Artist in Apple Music" in the album's menu.
    void viewArtistOf(const MacAlbum &album)
    {
        QQuickItem *host = harness.find(QStringLiteral("contextMenuHost"))->property("item").value<QQuickItem *>();
        ASSERT_TRUE(host);
        // The menu is opened by method name through the meta-object, with the album's key wrapped
        // in a QVariant, because the host is known here only as a QQuickItem.
        QMetaObject::invokeMethod(host, "openAlbumMenu", Q_ARG(QVariant, album.key));
        QQuickItem *link = nullptr;
        // Waits until the entry is visible and has a height, since a click aimed at an entry not
        // yet laid out could miss it. The pointer is fetched anew on each poll, so the one clicked
        // below is the one that passed the test.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                link = harness.findIfAny(QStringLiteral("contextMenu.appleMusicArtist"));
                return link && link->isVisible() && link->height() > 0;
            },
            5000));
        EXPECT_EQ(link->property("text").toString(), QStringLiteral("View Artist in Apple Music"));
        harness.click(link);
    }

    QString textOf(const QString &objectName)
    {
        QQuickItem *found = harness.findIfAny(objectName);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    QString content()
    {
        AppleMusicArtistShortcut *shortcut = fixture->view().artistShortcut();
        return shortcut ? shortcut->content() : QStringLiteral("<none>");
    }
};

TEST_F(AppleMusicArtistLinkViewTest, TheAlbumMenuLeadsThroughTheLookupToTheArtistPageAndBack)
{
    open();
    // The key is the search term and the third list of the answer holds the artists. Here a search
    // for "Night Owls" finds one artist, so no choice has to be made.
    service.searchAnswers = {{QStringLiteral("Night Owls"), {{}, {}, {owls}, {}}}};
    // Holding the search keeps the lookup in progress, so the progress text can be checked without
    // racing the answer.
    service.hold(Operation::searchCatalog);
    // The item is kept so that its address can be compared after going back. The same address
    // means the page was left in place and not rebuilt.
    QQuickItem *albums = harness.find(QStringLiteral("albumsPage"));

    viewArtistOf(blueHour());
    // The request asks for the main window even when it comes from that window, since the same
    // action also serves the now-playing window.
    EXPECT_EQ(fixture->openedWindows(), QStringList {QStringLiteral("main")});
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artist.apple-music.progress")), 5000);
    EXPECT_EQ(textOf(QStringLiteral("artist.apple-music.return")), QStringLiteral("Back to Albums"));
    EXPECT_EQ(textOf(QStringLiteral("artist.apple-music.progress")), QStringLiteral("Finding Night Owls…"));
    // The page below stays in the scene at opacity 0 while the artist page covers it, which is how
    // it can return unchanged.
    EXPECT_EQ(harness.find(QStringLiteral("detail.below"))->opacity(), 0);

    service.release(Operation::searchCatalog);
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("standInArtistPage.name")), 5000);
    EXPECT_EQ(textOf(QStringLiteral("standInArtistPage.name")), QStringLiteral("Night Owls"));
    // Two searches are expected in this order: the artist alone, then the artist with the album's
    // title.
    EXPECT_EQ(service.calls,
        (QStringList {
            QStringLiteral("searchCatalog Night Owls"), QStringLiteral("searchCatalog Night Owls Blue Hour")}));
    // One artist: nothing else to choose.
    QQuickItem *change = harness.findIfAny(QStringLiteral("artist.apple-music.change"));
    EXPECT_TRUE(!change || !change->isVisible());

    // The artist page's close goes back as the button does.
    ASSERT_EQ(pages.made.size(), 1);
    // The entry is checked for null first, because the next line calls close() through it.
    ASSERT_TRUE(pages.made.first());
    pages.made.first()->close();
    // The model's shortcut is what says that the page is open, so it must be empty right after the
    // close, without a wait.
    EXPECT_FALSE(model().artistShortcut());
    EXPECT_EQ(harness.find(QStringLiteral("albumsPage")), albums);
    EXPECT_EQ(harness.find(QStringLiteral("detail.below"))->opacity(), 1);
}

TEST_F(AppleMusicArtistLinkViewTest, AmongNamesakesTheUserChoosesAndMayChooseAgainWithoutASearch)
{
    open();
    // Two artists under the same name leave the lookup with no single match, so it shows the
    // choices instead of a page.
    service.searchAnswers = {{QStringLiteral("Night Owls"), {{}, {}, {owls, otherOwls}, {}}}};
    viewArtistOf(blueHour());
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artist.apple-music.choice.no2")), 5000);
    EXPECT_TRUE(harness.findIfAny(QStringLiteral("artist.apple-music.choices")));
    QQuickItem *first = harness.find(QStringLiteral("artist.apple-music.choice.no1"));
    EXPECT_EQ(first->property("name").toString(), QStringLiteral("Night Owls"));
    EXPECT_EQ(first->property("secondLine").toString(), QStringLiteral("Indie Pop, Rock"));
    // This artist was made without genres, so the second line is the general text. The first one
    // joins its two genres with a comma.
    EXPECT_EQ(harness.find(QStringLiteral("artist.apple-music.choice.no2"))->property("secondLine").toString(),
        QStringLiteral("Apple Music artist"));
    // The log is copied once the choices are there, when the searches are over. Comparing it at
    // the end shows that neither choosing nor reopening the list searched again.
    const QStringList calls = service.calls;

    harness.click(QStringLiteral("artist.apple-music.choice.no2"));
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("standInArtistPage")), 5000);
    ASSERT_TRUE(pages.made.last());
    EXPECT_EQ(pages.made.last()->name, QStringLiteral("Night Owls"));
    QQuickItem *change = harness.find(QStringLiteral("artist.apple-music.change"));
    // The button can exist before it is shown, so its visibility is awaited before the click.
    VELMO_TRY_VERIFY(change->isVisible(), 2000);
    EXPECT_EQ(change->property("text").toString(), QStringLiteral("Choose a different artist"));
    harness.click(change);
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artist.apple-music.choice.no1")), 5000);
    EXPECT_EQ(content(), QStringLiteral("choices"));
    EXPECT_EQ(service.calls, calls);
}

TEST_F(AppleMusicArtistLinkViewTest, TryAgainAfterAFailureLooksUpAgain)
{
    open();
    service.searchAnswers = {{QStringLiteral("Night Owls"), {{}, {}, {owls}, {}}}};
    // The failure stays in force for this operation until it is cleared, so it must be gone before
    // Try Again is clicked or the second lookup would fail too.
    service.failures[Operation::searchCatalog] = Error::failure(QStringLiteral("offline"));
    viewArtistOf(blueHour());
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artist.apple-music.status.action")), 5000);
    EXPECT_EQ(textOf(QStringLiteral("artist.apple-music.status.title")), QStringLiteral("Night Owls"));
    EXPECT_EQ(
        textOf(QStringLiteral("artist.apple-music.status.message")), AppleMusicArtistLookup::couldNotFindMessage());
    EXPECT_EQ(textOf(QStringLiteral("artist.apple-music.status.action")), QStringLiteral("Try Again"));

    service.failures.clear();
    harness.click(QStringLiteral("artist.apple-music.status.action"));
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("standInArtistPage")), 5000);
    // The count compares whole entries, so a search for "Night Owls Blue Hour" is not included.
    // The two are the failed attempt and the repeated one.
    EXPECT_EQ(service.calls.count(QStringLiteral("searchCatalog Night Owls")), 2);
}

TEST_F(AppleMusicArtistLinkViewTest, AllowingAccessAsksTheServiceThenLooksUpAgain)
{
    open();
    // Set after open() to replace the authorised status from SetUp. The second value is the status
    // that the service takes on once access has been asked for.
    service.status = AppleMusic::AuthorizationStatus::notDetermined;
    service.statusAfterRequest = AppleMusic::AuthorizationStatus::denied;
    viewArtistOf(blueHour());
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artist.apple-music.status.action")), 5000);
    EXPECT_EQ(textOf(QStringLiteral("artist.apple-music.status.action")), QStringLiteral("Allow Apple Music Access"));
    // Without permission the lookup stops before it reaches the service, and it does not ask for
    // access until the user clicks.
    EXPECT_TRUE(service.calls.isEmpty());

    harness.click(QStringLiteral("artist.apple-music.status.action"));
    VELMO_TRY_VERIFY(textOf(QStringLiteral("artist.apple-music.status.action")) == QStringLiteral("Try Again"), 5000);
    EXPECT_EQ(textOf(QStringLiteral("artist.apple-music.status.message")),
        AppleMusicArtistLookup::accessUnavailableMessage());
    // The denial ends the second attempt as well, so the request for access stays the only call
    // and no search follows.
    EXPECT_EQ(service.calls, QStringList {QStringLiteral("requestAuthorization")});
}

TEST_F(AppleMusicArtistLinkViewTest, GoingBackLeavesThePageBelowAsItWasAndALateAnswerChangesNothing)
{
    open();
    service.searchAnswers = {{QStringLiteral("Night Owls"), {{}, {}, {owls}, {}}}};
    QQuickItem *albums = harness.find(QStringLiteral("albumsPage"));
    // The search is held so that going back happens while its answer is still outstanding.
    service.hold(Operation::searchCatalog);
    viewArtistOf(blueHour());
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artist.apple-music.return")), 5000);

    harness.click(QStringLiteral("artist.apple-music.return"));
    EXPECT_FALSE(model().artistShortcut());
    EXPECT_EQ(harness.find(QStringLiteral("albumsPage")), albums);
    service.release(Operation::searchCatalog);
    VELMO_TRY_VERIFY(!service.isHeld(Operation::searchCatalog), 5000);
    // That nothing happens cannot be waited for as a condition, so the late answer gets a fixed
    // time in which to do harm before the checks.
    QTest::qWait(100);
    // A lookup that had carried on would have added the second search, "Night Owls Blue Hour". One
    // entry shows that it ended with the page.
    EXPECT_EQ(service.calls, QStringList {QStringLiteral("searchCatalog Night Owls")});
    // The view still has its shortcut object after the model's request is gone, so the stopped
    // lookup can be inspected. It must hold no matches, no selection and no message.
    AppleMusicArtistShortcut *stopped = fixture->view().artistShortcut();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->lookup().matches().isEmpty());
    EXPECT_FALSE(stopped->lookup().selected());
    EXPECT_FALSE(stopped->lookup().message());
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("artist.apple-music.return")));
    EXPECT_TRUE(pages.made.isEmpty());
    EXPECT_EQ(harness.find(QStringLiteral("detail.below"))->opacity(), 1);
}

TEST_F(AppleMusicArtistLinkViewTest, ANewRequestWhileShownCancelsTheFirstLookupOnTheSamePage)
{
    open();
    const AppleMusic::Artist june = artist("jp1", "June Parade");
    service.searchAnswers
        = {{QStringLiteral("Night Owls"), {{}, {}, {owls}, {}}}, {QStringLiteral("June Parade"), {{}, {}, {june}, {}}}};
    service.hold(Operation::searchCatalog);
    viewArtistOf(blueHour());
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artist.apple-music.progress")), 5000);
    QQuickItem *page = harness.find(QStringLiteral("appleMusicArtistPage"));
    AppleMusicArtistShortcut *shortcut = fixture->view().artistShortcut();

    // Calls the action directly, because the page now covers the album whose menu would be used.
    // The second argument joins the second search, and the song is left out.
    fixture->menus().actions().openAppleMusicArtist(
        QStringLiteral("June Parade"), QStringLiteral("Paper Moons"), std::nullopt);
    VELMO_TRY_COMPARE(
        textOf(QStringLiteral("artist.apple-music.progress")), QStringLiteral("Finding June Parade…"), 5000);
    // One release lets both searches go on, the cancelled one and the current one, so an answer to
    // the first could now arrive late.
    service.release(Operation::searchCatalog);
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("standInArtistPage")), 5000);
    // Leaves time for a second page to appear wrongly before the pages are counted.
    QTest::qWait(50);
    ASSERT_EQ(pages.made.size(), 1);
    EXPECT_EQ(pages.made.first()->name, QStringLiteral("June Parade"));
    // Each artist's first search was sent, but only June Parade has the second one. The missing
    // "Night Owls Blue Hour" shows that the first lookup was cancelled.
    EXPECT_EQ(service.calls,
        (QStringList {QStringLiteral("searchCatalog Night Owls"), QStringLiteral("searchCatalog June Parade"),
            QStringLiteral("searchCatalog June Parade Paper Moons")}));
    // The page item and the shortcut are the same objects as before, so the new request reuses
    // them and does not stack another page.
    EXPECT_EQ(harness.find(QStringLiteral("appleMusicArtistPage")), page);
    EXPECT_EQ(fixture->view().artistShortcut(), shortcut);
}

TEST_F(AppleMusicArtistLinkViewTest, TheNowPlayingItemOpensTheMainWindowOnThePage)
{
    open();
    service.searchAnswers = {{QStringLiteral("Night Owls"), {{}, {}, {owls}, {}}}};
    // The list is kept in a local so that both iterators come from one container and stay valid
    // while the track is used below.
    const QList<MacTrack> tracks = harness.library().tracks();
    const auto owlsTrack = std::find_if(tracks.begin(), tracks.end(),
        [](const MacTrack &track) { return track.effectiveDescriptor().artist == QStringLiteral("Night Owls"); });
    ASSERT_NE(owlsTrack, tracks.end());
    // The queue holds just this track, so playback cannot move on to another artist during the
    // test.
    fixture->player().play(*owlsTrack, {*owlsTrack}, std::nullopt);
    NowPlayingViewModel &nowPlaying = fixture->nowPlaying();
    VELMO_TRY_VERIFY(nowPlaying.moreItems().size() == 1, 5000);
    EXPECT_EQ(nowPlaying.moreItems().first().toMap().value(QStringLiteral("title")).toString(),
        QStringLiteral("View Artist in Apple Music"));

    nowPlaying.triggerMoreItem(0);
    EXPECT_EQ(fixture->openedWindows(), QStringList {QStringLiteral("main")});
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("standInArtistPage")), 5000);
    EXPECT_EQ(service.calls.first(), QStringLiteral("searchCatalog Night Owls"));
    // From the now-playing item the second search is made with the song's title, where the album's
    // menu uses the album's title.
    EXPECT_TRUE(
        service.calls.contains(QStringLiteral("searchCatalog Night Owls ") + owlsTrack->effectiveDescriptor().title));
}

TEST_F(AppleMusicArtistLinkViewTest, AnArtistTileOffersTheLinkWithItsFirstAlbum)
{
    // No window is loaded, since the tile's menu and the model's request can be checked without
    // any QML.
    make(pages);
    ASSERT_TRUE(fixture);
    ArtistTilesModel &tiles = *fixture->view().pages()->artists();
    model().selectSection(MacLibrarySection::artists);
    ASSERT_TRUE(tiles.openMenu(QStringLiteral("Night Owls")));
    ASSERT_EQ(tiles.menu()->entries().size(), 1);
    EXPECT_EQ(tiles.menu()->entries().first().text, QStringLiteral("View Artist in Apple Music"));
    tiles.menu()->trigger(0);
    ASSERT_TRUE(model().artistShortcut());
    EXPECT_EQ(model().artistShortcut()->artist, QStringLiteral("Night Owls"));
    // The tile stands for an artist and not for one album, so the album in the request comes from
    // the artist's albums, and the song stays empty.
    EXPECT_EQ(model().artistShortcut()->album, QStringLiteral("Blue Hour"));
    EXPECT_EQ(model().artistShortcut()->song, std::nullopt);
    EXPECT_EQ(fixture->openedWindows(), QStringList {QStringLiteral("main")});
}

TEST_F(AppleMusicArtistLinkViewTest, WithoutAnArtistPageNoMenuOffersTheLink)
{
    // With the default pages object there is no artist page to lead to, and each place that could
    // offer the link is checked in turn.
    make(noPages);
    ASSERT_TRUE(fixture);
    QStringList ids;
    fixture->menus().albumMenu()->open(blueHour());
    for (const ContextMenuEntry &entry : fixture->menus().albumMenu()->entries())
        ids << entry.id;
    // The menu's ids are printed on failure, to show what was offered.
    EXPECT_FALSE(ids.contains(QStringLiteral("appleMusicArtist"))) << ids.join(QLatin1Char(' ')).toStdString();
    // The action itself is unset, so code that calls it has to test it first.
    EXPECT_FALSE(fixture->menus().actions().openAppleMusicArtist);
    // The link is the only entry in this tile's menu, as the test above shows, so without it there
    // is nothing to open and the call returns false.
    EXPECT_FALSE(fixture->view().pages()->artists()->openMenu(QStringLiteral("Night Owls")));
    fixture->player().play(harness.library().tracks().first(), harness.library().tracks(), std::nullopt);
    // The item would appear some time after playback starts, so an immediate check would prove
    // little.
    QTest::qWait(50);
    EXPECT_TRUE(fixture->nowPlaying().moreItems().isEmpty());
}

} // namespace
