// The AI radio screen on the private Xvfb over generated MP3s, the real
// player on an offline output, the real coordinator and station loader, and
// Gemini on a fake on loopback: a decade station offline behind the gate, a
// failed decade, a row played from another queue, the gate opening the main
// window's settings, and the theme cards' fallback artwork.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/ai_radio_world.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/fixture_library.h"
#include "tests/support/hub_screen_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/ai/ai_config.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/aihub/mac_ai_radio_view_model.h"
#include "velmo/artworkmotion/station_cover_store.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/navigation/mac_navigation_requests.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/radio/mac_radio_coordinator.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace velmo;
using Activity = MacRadioCoordinator::Activity;

namespace {

const QUrl kRadioView(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacAIRadioView.qml"));
// The text for a build whose AI phase is idle; seeing it throughout a build shows that the AI
// service was not at work.
const QString kBuilding = QStringLiteral("Building your station\u2026");
const QString kNoResults = QStringLiteral("I couldn't build a useful result from your library \u2014 try rephrasing.");

// Keeps the order of the tracks, so comparing two results checks the running order as well as the
// content.
QStringList titlesOf(const QList<MacTrack> &tracks)
{
    QStringList titles;
    for (const MacTrack &track : tracks)
        titles.append(track.descriptor.title);
    return titles;
}

// Compares queues by library ID, in order, so that tracks sharing a title are still told apart.
QStringList idsOf(const QList<MacTrack> &tracks)
{
    QStringList ids;
    for (const MacTrack &track : tracks)
        ids.append(track.libraryID);
    return ids;
}

} // namespace

// Each test calls load() before anything else, because `world` is null until then and view()
// dereferences it. The main window and the world are both built on the harness's library and
// defaults, so a setting changed through the harness reaches the screen and the gate alike.
class AIRadioScreenTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    // Stays null unless load() is asked for a main window.
    std::unique_ptr<test::MainWindowFixture> mainWindow;
    std::unique_ptr<test::AIRadioWorld> world;

    void TearDown() override
    {
        // The order matters: the window shows a model owned by the world, and the world was given
        // the main window's navigation requests. Whatever uses an object goes before the object
        // itself.
        delete harness.window();
        world.reset();
        mainWindow.reset();
    }

    // The screen over `albums`; its gate posts to a main window's requests
    // when `withMainWindow`.
    bool load(const QList<test::FixtureAlbum> &albums, bool withMainWindow = false)
    {
        // The library is filled before the world and the screen exist, so both start with the
        // albums in place. A failed import returns false, which ends the test at its ASSERT_TRUE.
        if (!test::importFixtureLibrary(harness.library(), albums))
            return false;
        // Without a main window the gate gets a null pointer here, so a test that presses the
        // gate's settings button needs `withMainWindow`.
        MacNavigationRequests *navigation = nullptr;
        if (withMainWindow) {
            mainWindow = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults());
            navigation = &mainWindow->navigationRequests();
        }
        // Has to exist before the QML loads, as the screen's `model` property points at this
        // world's view model.
        world = std::make_unique<test::AIRadioWorld>(
            harness.library(), harness.defaults(), harness.artworkCache(), navigation);
        world->provide(harness.engine());
        return harness.loadUrl(
                   kRadioView, {{QStringLiteral("model"), QVariant::fromValue(&world->view())}}, false, {1180, 1000})
            != nullptr;
    }

    MacAIRadioViewModel &view() { return world->view(); }

    // Used as a condition: the result counts as false while the item is not shown, which suits the
    // waiting macros.
    QQuickItem *shown(const QString &name) { return test::shownItem(harness, name); }

    // A failed ASSERT leaves this helper and not the calling test, which is marked as failed but
    // runs on.
    void press(const QString &name) { ASSERT_TRUE(test::pressInHubScreen(harness, name)) << name.toStdString(); }

    // Dereferences the item at once, so it is meant for items known to exist; findIfAny() serves
    // those that may be absent.
    QString textOf(const QString &name) { return harness.find(name)->property("text").toString(); }

    // Every decade card's enabling, in table order.
    QList<bool> decadeCardsEnabled()
    {
        // The cards are named after their labels, such as "aiRadio.decade.60s", so the list holds
        // seven values, the 1960s first.
        QList<bool> enabled;
        for (const auto &decade : MacAIRadioViewModel::decadeTable())
            enabled.append(harness.find(QStringLiteral("aiRadio.decade.") + decade.label)->isEnabled());
        return enabled;
    }
};

TEST_F(AIRadioScreenTest, ADecadeStationPlaysOfflineBehindTheGate)
{
    // The years 1969 and 1970 lie on either side of the decade's edge, and the year 0 stands for
    // an album without one. That leaves "Moonwalk" as the single track a 1960s station may take.
    ASSERT_TRUE(load({{QStringLiteral("Summer"), QStringLiteral("Moon Unit"), 1969, {}, {QStringLiteral("Moonwalk")}},
        {QStringLiteral("Glam"), QStringLiteral("Velvet"), 1970, {}, {QStringLiteral("Platform Shoes")}},
        {QStringLiteral("Neon"), QStringLiteral("Synthline"), 1985, {}, {QStringLiteral("Arcade")}},
        {QStringLiteral("Someday"), QStringLiteral("Nobody"), 0, {}, {QStringLiteral("Nowhen")}}}));
    // Gemini is switched on while online features are off, so the gate must name the online switch
    // as the reason and not the key that is missing too.
    world->online().setEnabled(false);
    harness.defaults().set(AIConfig::kGeminiEnabledKey, true);
    // Makes sure the undated track was imported; its absence from the queue below then comes from
    // the choice by decade.
    ASSERT_EQ(harness.library().tracks().size(), 4);

    EXPECT_TRUE(shown(QStringLiteral("aiGate.setupCard")));
    EXPECT_EQ(textOf(QStringLiteral("aiGate.message")),
        QStringLiteral("Google Gemini is paused because Online Features are off."));
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("aiRadio.aiStations")));

    // What the screen shows at every step of the build.
    QStringList progress;
    // Collected from the change signal because the building state is short-lived and a polling
    // wait could miss it. Each step appends the values of all seven cards to one flat list.
    QList<bool> enabledWhileBuilding;
    QObject::connect(&view(), &MacAIRadioViewModel::changed, [&] {
        if (world->radio().activity() != Activity::building)
            return;
        progress.append(textOf(QStringLiteral("aiRadio.progressText")));
        enabledWhileBuilding.append(decadeCardsEnabled());
    });
    press(QStringLiteral("aiRadio.decade.60s"));
    // The card alone is not enough: canStart() also has to be true again, or the next decade card
    // would be pressed while still disabled.
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.runningCard")) && view().canStart(), 30000);
    // Without this, a build that was not observed would pass the two comparisons below, as an
    // empty list equals an empty list.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress, QStringList(progress.size(), kBuilding)) << "no AI request runs for a decade";
    EXPECT_EQ(enabledWhileBuilding, QList<bool>(enabledWhileBuilding.size(), false))
        << "every start card waits for the build";

    DesktopPlayer &player = world->player();
    // 1969 still belongs to 1960 to 1969, whereas 1970 and the year 0 fall outside.
    EXPECT_EQ(titlesOf(player.queue()), QStringList {QStringLiteral("Moonwalk")});
    // The running station and its queue are titled with the full decade, unlike the card, which
    // says "60s Radio".
    EXPECT_EQ(player.queueTitle(), QStringLiteral("1960s Radio"));
    EXPECT_EQ(textOf(QStringLiteral("aiRadio.runningTitle")), QStringLiteral("1960s Radio"));
    EXPECT_EQ(textOf(QStringLiteral("aiRadio.runningVibe")),
        QStringLiteral("A private, on-device station from music you own."));
    EXPECT_EQ(textOf(QStringLiteral("aiRadio.runningCount")),
        QStringLiteral("1 songs \u00b7 continues automatically near the end"));
    EXPECT_TRUE(shown(QStringLiteral("aiRadio.playing")));
    EXPECT_TRUE(shown(QStringLiteral("aiRadio.continue")));

    // No album dates from 2020 to 2029, so this build finds no tracks and ends in the error text.
    press(QStringLiteral("aiRadio.decade.20s"));
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.error")), 30000);
    EXPECT_EQ(textOf(QStringLiteral("aiRadio.errorText")), kNoResults);
    // A failure has to release the cards as a success does, or no other station could be started.
    EXPECT_EQ(decadeCardsEnabled(), QList<bool>(7, true));
    EXPECT_TRUE(shown(QStringLiteral("aiRadio.runningCard"))) << "the 1960s station still runs";

    // Cancel abandons work but keeps the reason shown.
    view().cancel();
    EXPECT_TRUE(shown(QStringLiteral("aiRadio.error")));
    EXPECT_EQ(world->radio().activity(), Activity::idle);

    EXPECT_TRUE(world->gemini().requests().isEmpty()) << "a decade never asks Gemini";
}

TEST_F(AIRadioScreenTest, ARowOutsideTheQueuePlaysTheStationFromIt)
{
    QStringList nineties;
    for (int i = 1; i <= 7; ++i)
        nineties.append(QStringLiteral("Grunge %1").arg(i));
    // The 2012 album lies outside the nineties, so it gives the test a queue that shares no track
    // with the station.
    ASSERT_TRUE(load({{QStringLiteral("Flannel"), QStringLiteral("Artist 2"), 1994, {}, nineties},
        {QStringLiteral("Later"), QStringLiteral("Artist 10"), 2012, {},
            {QStringLiteral("Echo"), QStringLiteral("Fade")}}}));
    world->online().setEnabled(false);
    press(QStringLiteral("aiRadio.decade.90s"));
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.runningCard")) && view().canStart(), 30000);
    // A copy of the station's own order, taken before the queue is replaced. The rows are checked
    // against it, so the test does not depend on the order in which the station arranged the seven
    // tracks.
    const QList<MacTrack> station = world->radio().stationTracks();
    ASSERT_EQ(station.size(), 7);
    const QString title = view().runningTitle();
    ASSERT_EQ(title, QStringLiteral("1990s Radio"));

    // An album from the library: the station is no longer what plays.
    DesktopPlayer &player = world->player();
    // Stays empty if no album has the title; the size check after the loop catches that before
    // first() is called on an empty list.
    MacAlbum later;
    for (const MacAlbum &album : harness.library().albums()) {
        if (album.title == QStringLiteral("Later"))
            later = album;
    }
    ASSERT_EQ(later.tracks.size(), 2);
    // Goes straight to the player and past the coordinator, so the station remains on the screen
    // while its queue is replaced. The card then offers to resume instead of showing that it
    // plays.
    player.play(later.tracks.first(), later.tracks, later.title);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.resume")), 5000);
    EXPECT_FALSE(shown(QStringLiteral("aiRadio.playing")));

    // Rows count from 0, so row 4 is the fifth track.
    press(QStringLiteral("aiRadio.row.4"));
    ASSERT_TRUE(player.currentTrack());
    EXPECT_EQ(player.currentTrack()->libraryID, station[4].libraryID);
    // The whole station becomes the queue again, including the four tracks before the pressed one,
    // and not just the rest from there on.
    EXPECT_EQ(idsOf(player.queue()), idsOf(station)) << "the station plays on after track 5";
    EXPECT_EQ(player.queueTitle(), title);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.playing")), 5000);

    // A track of the queue is loaded within it.
    VELMO_TRY_VERIFY(view().canStart(), 30000);
    // The queue now holds the station, so pressing row 1 must change the current track and leave
    // the queue's content and order alone.
    const QStringList queue = idsOf(player.queue());
    press(QStringLiteral("aiRadio.row.1"));
    EXPECT_EQ(player.currentTrack()->libraryID, station[1].libraryID);
    EXPECT_EQ(idsOf(player.queue()), queue);
}

TEST_F(AIRadioScreenTest, TheGateOpensTheSettingsAndLetsTheStationsInOnceAKeyIsStored)
{
    // The fourth value gives these two albums covers, which the theme cards need further down;
    // other tests pass {} there. "Artist 10" is listed before "Artist 2" so that the order of the
    // artist cards has to come from sorting.
    ASSERT_TRUE(load({{QStringLiteral("One"), QStringLiteral("Artist 10"), 2001, QStringLiteral("0x1b3a6b:0x8ea4f0"),
                          {QStringLiteral("A")}},
                         {QStringLiteral("Two"), QStringLiteral("Artist 2"), 2002, QStringLiteral("0x7a5c14:0xf08376"),
                             {QStringLiteral("B")}}},
        true));
    // Online features stay on here and no key is stored yet, so the gate asks for the key.
    harness.defaults().set(AIConfig::kGeminiEnabledKey, true);
    // Starts from closed settings, so that finding them open later can be put down to the press.
    mainWindow->model().closeSettings();
    EXPECT_EQ(
        textOf(QStringLiteral("aiGate.message")), QStringLiteral("Add your Google AI Studio API key to use Gemini."));
    // The main window carries out each press, and acknowledges it.
    for (int pressNumber = 0; pressNumber < 2; ++pressNumber) {
        // The second round shows that a request can be made again after the first one was carried
        // out and the settings were closed.
        press(QStringLiteral("aiGate.openSettings"));
        VELMO_TRY_VERIFY(mainWindow->model().showingSettings(), 5000);
        EXPECT_FALSE(mainWindow->navigationRequests().pending().has_value());
        mainWindow->model().closeSettings();
    }

    // Storing the key is enough to open the gate on the loaded screen: the AI stations appear and
    // the setup card goes without a reload.
    world->config().setStoredKey(QStringLiteral("a-key"));
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.aiStations")), 5000);
    VELMO_TRY_VERIFY(!harness.findIfAny(QStringLiteral("aiGate.setupCard")), 5000);

    // Two albums with covers: the theme cards show them in turn.
    QStringList artwork;
    for (const QVariantMap &row : view().themes()->rows())
        artwork.append(row.value(QStringLiteral("artworkKey")).toString());
    ASSERT_EQ(artwork.size(), 4);
    EXPECT_FALSE(artwork[0].isEmpty());
    // Needed for the comparison that follows, which four identical keys would pass as well.
    EXPECT_NE(artwork[0], artwork[1]);
    EXPECT_EQ(artwork, (QStringList {artwork[0], artwork[1], artwork[0], artwork[1]}));

    QStringList artists;
    for (const QVariantMap &row : view().artists()->rows())
        artists.append(row.value(QStringLiteral("title")).toString());
    // Sorted by number, 2 before 10, although the albums were added the other way round.
    EXPECT_EQ(artists, (QStringList {QStringLiteral("Artist 2 Radio"), QStringLiteral("Artist 10 Radio")}));
    EXPECT_TRUE(shown(QStringLiteral("aiRadio.artist.1")));

    // While a station is built no theme or artist card can be pressed.
    QList<bool> enabledWhileBuilding;
    QObject::connect(&view(), &MacAIRadioViewModel::changed, [&] {
        if (world->radio().activity() == Activity::building)
            enabledWhileBuilding << harness.find(QStringLiteral("aiRadio.theme.0"))->isEnabled()
                                 << harness.find(QStringLiteral("aiRadio.artist.0"))->isEnabled();
    });
    // A decade build, fed by the albums of 2001 and 2002, must lock the AI cards too, since one
    // coordinator runs the stations of both kinds.
    press(QStringLiteral("aiRadio.decade.00s"));
    VELMO_TRY_VERIFY(view().canStart(), 30000);
    // The wait above would also succeed if no build had begun; this makes sure that one was seen.
    ASSERT_FALSE(enabledWhileBuilding.isEmpty());
    EXPECT_EQ(enabledWhileBuilding, QList<bool>(enabledWhileBuilding.size(), false));
    EXPECT_TRUE(harness.find(QStringLiteral("aiRadio.theme.0"))->isEnabled());
}

TEST_F(AIRadioScreenTest, AStoredCoverShowsOnItsCardsAtOnce)
{
    ASSERT_TRUE(
        load({{QStringLiteral("Summer"), QStringLiteral("Moon Unit"), 1969, {}, {QStringLiteral("Moonwalk")}}}));
    world->online().setEnabled(false);
    press(QStringLiteral("aiRadio.decade.60s"));
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.runningCard")) && view().canStart(), 30000);
    // No cover is stored under the station's key yet, so the running card shows none.
    EXPECT_FALSE(shown(QStringLiteral("aiRadio.runningCover")));

    // Reads the row afresh on each call, because the checks look at it before and after the store
    // changes. Row 0 is the 1960s; if there were no rows, value(0) would give an empty map instead
    // of failing.
    const auto decadeRow = [this] { return view().decades()->rows().value(0); };
    const QString picture = decadeRow().value(QStringLiteral("artworkKey")).toString();
    ASSERT_FALSE(picture.isEmpty()) << "the decade's own picture";
    // The store's bytes have to decode as an image to count as a cover, so a real PNG is encoded
    // in memory.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));

    // The key is the one the 1960s card and its station share. The model checks below do not wait,
    // so the view model must have taken up the new cover by the time save() returns.
    ASSERT_TRUE(world->covers().save(png, QStringLiteral("decade:1960")).ok());
    const QString cover = decadeRow().value(QStringLiteral("coverKey")).toString();
    EXPECT_FALSE(cover.isEmpty());
    // A stored cover takes the place of the decade's own picture in `artworkKey`, while `coverKey`
    // holds a value for the cover alone.
    EXPECT_EQ(decadeRow().value(QStringLiteral("artworkKey")).toString(), cover);
    EXPECT_NE(cover, picture);
    EXPECT_EQ(view().runningCoverKey(), cover);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.runningCover")), 5000);

    // Bytes that are no picture count as no cover.
    ASSERT_TRUE(world->covers().save(QByteArray("not a picture"), QStringLiteral("decade:1960")).ok());
    // Saving such bytes still reports ok; they are turned down on the model's side, which falls
    // back to the decade's picture.
    EXPECT_EQ(decadeRow().value(QStringLiteral("artworkKey")).toString(), picture);
    EXPECT_TRUE(view().runningCoverKey().isEmpty());

    // A valid cover is put back first, so that the removal by nullopt has something to remove.
    ASSERT_TRUE(world->covers().save(png, QStringLiteral("decade:1960")).ok());
    ASSERT_TRUE(world->covers().save(std::nullopt, QStringLiteral("decade:1960")).ok());
    EXPECT_EQ(decadeRow().value(QStringLiteral("artworkKey")).toString(), picture) << "removal puts it back";
    VELMO_TRY_VERIFY(!shown(QStringLiteral("aiRadio.runningCover")), 5000);
}

// Of many artist stations only the cards in the window are made; scrolling
// to the end shows the last one whole, and it starts its own station.
TEST_F(AIRadioScreenTest, TheArtistGridMakesOnlyTheCardsInView)
{
    // One artist per album gives 120 artist cards, far more than fit into the window.
    QList<test::FixtureAlbum> albums;
    for (int i = 1; i <= 120; ++i)
        albums.append({QStringLiteral("Album %1").arg(i), QStringLiteral("Artist %1").arg(i), 2001, {},
            {QStringLiteral("Song %1").arg(i)}});
    ASSERT_TRUE(load(albums));
    // The artist cards sit behind the gate, so it has to be open before they can be counted.
    world->useGemini();
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiRadio.aiStations")), 5000);
    // The model holds all the rows; it is the cards made for them that are limited.
    ASSERT_EQ(view().artists()->count(), 120);

    // Counts cards that exist, in view or not, by probing each of the 120 names with findIfAny(),
    // which accepts a missing item.
    const auto madeCards = [this] {
        int made = 0;
        for (int i = 0; i < 120; ++i)
            made += harness.findIfAny(QStringLiteral("aiRadio.artist.%1").arg(i)) ? 1 : 0;
        return made;
    };
    // Half of the rows is a loose bound, leaving room for cards made somewhat beyond the visible
    // part.
    EXPECT_LT(madeCards(), 60);

    // Down a screen at a time, as a reader would.
    QQuickItem *scroll = harness.find(QStringLiteral("hubScreenFrame.scroll"));
    // Worked out anew on each call, because the content height may change while cards are made
    // during scrolling.
    const auto end = [scroll] { return scroll->property("contentHeight").toReal() - scroll->height(); };
    // The step limit ends the loop even if the end keeps moving away: 100 steps of 400 reach
    // 40000. std::min keeps the last step from running past the end, and the short wait lets the
    // event loop make and lay out the cards.
    for (int step = 0; step < 100 && scroll->property("contentY").toReal() < end(); ++step) {
        scroll->setProperty("contentY", std::min(end(), scroll->property("contentY").toReal() + 400));
        QTest::qWait(10);
    }
    QQuickItem *last = nullptr;
    // The assignment inside the condition is deliberate: each retry looks the card up again and
    // keeps the pointer once it is shown.
    VELMO_TRY_VERIFY((last = shown(QStringLiteral("aiRadio.artist.119"))), 5000);
    // Cards scrolled out of view must have been released by now; if they piled up, the count would
    // approach 120.
    EXPECT_LT(madeCards(), 60);
    // Mapped into the scroll area's coordinates, where the card has to lie below the top margin
    // and above the lower edge to be seen whole.
    const QRectF inWindow = last->mapRectToItem(scroll, QRectF(0, 0, last->width(), last->height()));
    EXPECT_GE(inWindow.top(), scroll->property("topMargin").toReal());
    EXPECT_LE(inWindow.bottom(), scroll->height());
    // Index 119 is "Artist 120" thanks to the sorting by number; a plain text sort would end with
    // "Artist 99".
    EXPECT_EQ(last->property("title").toString(), QStringLiteral("Artist 120 Radio"));
}
