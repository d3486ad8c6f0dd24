// The Apple Music views on the private Xvfb: the bar in the main window in
// place of the local one, its slider, and the artist page through the
// artist-link seam.
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/applemusic/mac_apple_music_artist_pages.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::AppleMusic;

namespace {

// The URL points into the compiled Qt resources, so the window under test is the application's own
// QML and not a copy made for the test.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// The title is built from the id, so song("a", 30) is shown as "Song a" and a check on the title
// also tells which song is current.
Song song(const QString &id, double duration)
{
    Song made;
    made.id = ItemID {id};
    made.title = QStringLiteral("Song ") + id;
    made.artistName = QStringLiteral("Singer");
    made.duration = duration;
    return made;
}

} // namespace

class AppleMusicViewsTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    // Held by pointer because it can be built only after a test has imported the library it takes
    // from the harness.
    std::unique_ptr<test::MainWindowFixture> fixture;

    void TearDown() override
    {
        // The window goes first: its QML was given a pointer to the fixture's view and must not
        // outlive it.
        delete harness.window();
        fixture.reset();
    }

    // Gives null while no such object exists, which lets a test poll for a bar that is yet to
    // appear or has gone.
    QQuickItem *item(const QString &objectName) { return harness.findIfAny(objectName); }
};

// Playing Apple Music swaps the bars; the slider seeks on the user's moves
// only; the local player starting brings its bar back.
TEST_F(AppleMusicViewsTest, TheBarTakesTheLocalBarsPlace)
{
    // The import has to come before the fixture, and it also supplies the album that the local
    // player is given at the end.
    ASSERT_TRUE(harness.importFixtureLibrary());
    fixture = std::make_unique<test::MainWindowFixture>(
        harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache()});
    ASSERT_NE(harness.loadUrl(
                  kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760}),
        nullptr);
    ASSERT_NE(item(QStringLiteral("playerBar")), nullptr);
    ASSERT_EQ(item(QStringLiteral("appleMusicPlayerBar")), nullptr);

    MacAppleMusicPlayer &appleMusic = fixture->appleMusic();
    test::ManualAppleMusicPlayer &system = fixture->appleMusicService().manualPlayer;
    QCoro::Task<> playing = appleMusic.play({song("a", 30), song("b", 30)}, 0, std::nullopt);
    // The bars are swapped as the event loop runs, so both the arrival of one and the departure of
    // the other are polled.
    VELMO_TRY_VERIFY(item(QStringLiteral("appleMusicPlayerBar")), 5000);
    VELMO_TRY_VERIFY(!item(QStringLiteral("playerBar")), 5000);
    // The fake's player has reported no audio variant at this point, which the bar words as having
    // no stream.
    EXPECT_EQ(harness.find(QStringLiteral("appleMusicPlayerBar.variantLabel"))->property("text").toString(),
        QStringLiteral("No active stream"));
    EXPECT_EQ(harness.find(QStringLiteral("appleMusicPlayerBar.title"))->property("text").toString(),
        QStringLiteral("Song a"));

    QQuickItem *slider = harness.find(QStringLiteral("appleMusicPlayerBar.slider"));
    // On a 30 s song the drag runs from about 3 s to about 18 s. Requiring more than 5 s means
    // that the press alone can't pass; the knob's movement has to reach the player. The number of
    // seeks is bounded on both sides.
    harness.drag(slider, {slider->width() * 0.1, slider->height() / 2}, {slider->width() * 0.6, slider->height() / 2});
    EXPECT_GT(system.seeks, 0);
    EXPECT_LE(system.seeks, 13);
    EXPECT_GT(appleMusic.elapsed(), 5);

    // Ten ticks move the knob and seek nothing.
    system.seeks = 0;
    // Each round sets the time first and then advances one monitor interval, so the player picks
    // up the new value. Processing events lets the slider follow. If that programmatic move
    // counted as a user's move, each tick would seek.
    for (int tick = 1; tick <= 10; ++tick) {
        system.time = tick;
        fixture->appleMusicClock().advance(MacAppleMusicPlayer::kMonitorInterval);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(system.seeks, 0);
    // The last tick set 10 s, and the slider's value is in seconds, so it reads 10 and the label
    // 0:10.
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 10);
    EXPECT_EQ(harness.find(QStringLiteral("appleMusicPlayerBar.elapsed"))->property("text").toString(),
        QStringLiteral("0:10"));

    // Any track of the library will do: what matters is that the local player starts while an
    // Apple Music song is current, which makes the Apple Music player drop its song.
    const MacAlbum album = harness.library().albums().first();
    fixture->player().play(album.tracks.first(), album.tracks, album.title);
    VELMO_TRY_VERIFY(item(QStringLiteral("playerBar")), 5000);
    EXPECT_FALSE(appleMusic.hasCurrentSong());
    // Polled separately, since the local bar may appear before the other has been removed.
    VELMO_TRY_VERIFY(!item(QStringLiteral("appleMusicPlayerBar")), 5000);
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
}

// The artist-link seam makes a working page: it loads, and "Close" goes back.
TEST_F(AppleMusicViewsTest, TheArtistPagesMakeAWorkingPage)
{
    // The fake is filled in before ownership moves to the player. Its songs are stored under the
    // artist's id, so "ar" here must match the artist passed to the page.
    auto owned = std::make_unique<test::FakeAppleMusicService>();
    Artist artist;
    artist.id = ItemID {QStringLiteral("ar")};
    artist.name = QStringLiteral("Night Owls");
    owned->relationships[QStringLiteral("ar")] = {{}, {song("1", 200), song("2", 180)}, std::nullopt};
    // The clock is manual and isn't advanced here, so nothing in this test depends on monitor
    // ticks.
    MacAppleMusicPlayer player(
        std::move(owned), MacAppleMusicPlayer::Options {.clock = std::make_shared<test::ManualPlayerClock>()});
    // No portrait store: the picture's placeholder.
    const MacAppleMusicArtistPages pages(player, nullptr);
    ASSERT_TRUE(pages.available());
    int closed = 0;
    QObject owner;
    // The callback only counts, so the test sees that closing is left to the caller. The counter
    // and the owner both outlive the window.
    QObject *page = pages.makePage(
        artist, [&] { ++closed; }, &owner);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(
        harness.loadUrl(pages.pageSource(), {{QStringLiteral("model"), QVariant::fromValue(page)}}, false, {760, 660}),
        nullptr);
    EXPECT_EQ(harness.find(QStringLiteral("appleMusicArtist.name"))->property("text").toString(),
        QStringLiteral("Night Owls"));
    EXPECT_TRUE(harness.find(QStringLiteral("appleMusicArtistArtwork.placeholder"))->isVisible());
    // The name is known from the artist at once, but the songs have to be loaded, so their list is
    // waited for.
    VELMO_TRY_VERIFY(harness.find(QStringLiteral("appleMusicArtist.topSongs"))->isVisible(), 5000);
    EXPECT_TRUE(harness.find(QStringLiteral("appleMusicArtist.play"))->isEnabled());
    harness.click(QStringLiteral("appleMusicArtist.play"));
    VELMO_TRY_VERIFY(player.hasCurrentSong(), 5000);
    // Play starts with the first of the two related songs, in the order in which the fake gave
    // them.
    EXPECT_EQ(player.currentSong()->title, QStringLiteral("Song 1"));
    harness.click(QStringLiteral("appleMusicArtist.close"));
    EXPECT_EQ(closed, 1);
    // The window is destroyed while the page, its owner and the player still exist, because the
    // QML is bound to the page as its model.
    delete harness.window();
}
