// The Apple Music page in the main window over the fake service: opened by
// a search in the Apple Music scope in the Hub's place, searching the
// catalogue, playing and opening sheets, and back to the Hub.
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_view.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Runs the Apple Music page inside the main window against a fake catalogue, from the search scope
// that opens it to playback, detail sheets and the way back to the Hub. Tests call open() first,
// which builds the fixture, fills the catalogue and loads the window, and then searchCatalogue(),
// which leaves results on the page. Clicks go through the QML items, while the outcome is mostly
// read from the view and the player. Search timing depends on a clock that the test moves by hand.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

class AppleMusicPageViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;

    void TearDown() override
    {
        // The loaded window holds a pointer to the fixture's view, so it has to go before the
        // fixture.
        delete harness.window();
        fixture.reset();
    }

    // The service belongs to the fixture, so this may be called only after open() has made one.
    test::FakeAppleMusicService &service() { return fixture->appleMusicService(); }

    // The window on Albums, Apple Music authorised with a catalogue.
    void open()
    {
        ASSERT_TRUE(harness.importFixtureLibrary());
        fixture = std::make_unique<test::MainWindowFixture>(
            harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache()});
        service().status = AppleMusic::AuthorizationStatus::authorized;
        AppleMusic::Song song;
        // The song, the album and the artist share the identifier 7 on purpose, so that anything
        // keyed by the bare identifier would mix them up.
        song.id = {QStringLiteral("7")};
        song.title = QStringLiteral("abc <b>tune</b>");
        song.artistName = QStringLiteral("Nina");
        song.duration = 200;
        service().catalog.songs = {song};
        service().catalog.albums = {{{QStringLiteral("7")}, QStringLiteral("abc album"), QStringLiteral("Nina"),
            std::nullopt, std::nullopt, 3}};
        service().catalog.artists = {{{QStringLiteral("7")}, QStringLiteral("abc band"), {}, std::nullopt}};
        ASSERT_TRUE(harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760}));
        harness.click(QStringLiteral("sidebar.Albums"));
    }

    // The Apple Music scope with the catalogue, and "abc" searched and waited for.
    void searchCatalogue()
    {
        // The steps depend on each other: the scope brings up the page, the page has the Catalog
        // button, and the text must be searched in that source.
        fixture->model().setSearchScope(MacSearchScope::appleMusic);
        ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny(QStringLiteral("appleMusicPage")); }, 5000));
        harness.click(QStringLiteral("appleMusicPage.source.Catalog"));
        fixture->model().setActiveSearchText(QStringLiteral("abc"));
        // The search waits on the manual clock, so it would not start without this step. The clock
        // is moved after the text is set, for the delay to count from the text.
        fixture->appleMusicClock().advance(0.4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture->appleMusic().catalogSongs().isEmpty(); }, 5000));
    }
};

} // namespace

TEST_F(AppleMusicPageViewTest, SearchingTheCatalogueShowsAndPlaysItsSongs)
{
    open();
    searchCatalogue();
    // The filter keeps the entries containing that word, so other calls do not matter. A single
    // entry shows that the text led to just one search.
    EXPECT_EQ(service().calls.filter(QStringLiteral("searchCatalog")), QStringList {"searchCatalog abc"});
    EXPECT_EQ(fixture->model().appleMusicSource(), MacAppleMusicSource::catalog);
    EXPECT_EQ(harness.findIfAny(QStringLiteral("appleMusicPage.refresh"))->isVisible(), false);

    harness.click(QStringLiteral("appleMusicPage.section.Songs"));
    QQuickItem *row = nullptr;
    // The lambda stores the item and returns it as the condition, so row is set as soon as the
    // wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = harness.findIfAny(QStringLiteral("appleMusicSong.0"))); }, 5000));
    harness.click(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->view().showsAppleMusicBar(); }, 5000));
    EXPECT_EQ(fixture->appleMusic().currentSongID(), std::optional(AppleMusic::ItemID {QStringLiteral("7")}));
}

TEST_F(AppleMusicPageViewTest, CellsWithOneIdentifierOpenTwoSheets)
{
    open();
    searchCatalogue();
    MacAppleMusicView *page = fixture->view().appleMusicPage();
    ASSERT_TRUE(page);
    harness.click(QStringLiteral("appleMusicPage.section.Albums"));
    harness.click(QStringLiteral("appleMusicCell.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny(QStringLiteral("appleMusicCollection")); }, 5000));
    // The identity puts the kind before the identifier. Album 7 gives "album-7" and artist 7 gives
    // "artist-7", so the second sheet is not taken for the first.
    EXPECT_EQ(page->detailIdentity(), QStringLiteral("album-7"));
    harness.click(QStringLiteral("appleMusicCollection.close"));
    // The first sheet must be gone before the next cell is clicked, or the click could land on the
    // sheet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->detailKind().isEmpty(); }, 5000));

    harness.click(QStringLiteral("appleMusicPage.section.Artists"));
    harness.click(QStringLiteral("appleMusicCell.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->detailKind() == QStringLiteral("artist"); }, 5000));
    EXPECT_EQ(page->detailIdentity(), QStringLiteral("artist-7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny(QStringLiteral("appleMusicArtist")); }, 5000));
}

// A new page starts on Artists and keeps the window's source; back shows
// the Hub's stand-in again.
TEST_F(AppleMusicPageViewTest, BackReturnsToTheHub)
{
    open();
    searchCatalogue();
    // Songs is chosen so that finding Artists later proves the page is new and not the old one
    // shown again.
    harness.click(QStringLiteral("appleMusicPage.section.Songs"));
    harness.click(QStringLiteral("hubHeader.back"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny(QStringLiteral("hubPage")); }, 5000));
    EXPECT_FALSE(fixture->view().showsAppleMusicPage());

    // The scope is still Apple Music after going back, so it is moved away and set again to make a
    // change that opens the page.
    fixture->model().setSearchScope(MacSearchScope::localLibrary);
    fixture->model().setSearchScope(MacSearchScope::appleMusic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->view().showsAppleMusicPage(); }, 5000));
    EXPECT_EQ(fixture->view().appleMusicPage()->section(), MacAppleMusicSection::artists);
    EXPECT_EQ(fixture->view().appleMusicPage()->source(), MacAppleMusicSource::catalog);
}
