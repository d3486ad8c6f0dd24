// The album page in the main window on the private Xvfb, over three silent
// FLACs of 2019 (tracks 1, 0 and 3, the last two on disc 2, so that the one
// without a number stands second; 1,000 + 1,000 + 900 s) and the test's
// stand-in companions: the footer and numbers, a double click playing, the
// inspector following clicks but not the player, Ctrl+Alt+I, companions made
// anew per mode, every control named and Tab in reading order.
#include "tests/support/audio_fixtures.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/stand_in_companions.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/detail/album_artwork_chooser.h"
#include "velmo/detail/mac_album_detail_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// Makes one mono FLAC of silence with the given tags. The title also goes into the file name, so
// each track needs its own title. Album, album artist and date are the same for each file, which
// lets the import gather them into a single album.
QString silentFlac(const QString &title, int disc, int track, int seconds)
{
    return test::makeMedia(QStringLiteral("album-page-%1.flac").arg(title),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("anullsrc=r=8000:cl=mono:d=%1").arg(seconds), QStringLiteral("-c:a"), QStringLiteral("flac"),
            QStringLiteral("-metadata"), QStringLiteral("title=%1").arg(title), QStringLiteral("-metadata"),
            QStringLiteral("artist=Ava Lune"), QStringLiteral("-metadata"), QStringLiteral("album_artist=Ava Lune"),
            QStringLiteral("-metadata"), QStringLiteral("album=Quiet Hours"), QStringLiteral("-metadata"),
            QStringLiteral("date=2019"), QStringLiteral("-metadata"), QStringLiteral("disc=%1").arg(disc),
            QStringLiteral("-metadata"), QStringLiteral("track=%1").arg(track)});
}

// A missing item reads as an empty text, so a comparison fails with a message instead of crashing
// the test.
QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// Reports every choice as unusable, with the next of its messages.
class FailingChooser : public AlbumArtworkChooser {
public:
    // One message is used up per choice, so a test must put in at least as many as it makes
    // choices; takeFirst() needs a list that isn't empty.
    QStringList messages;
    bool canChooseFile() const override { return true; }
    void chooseArtworkFile(const MacAlbum &) override { reportError(messages.takeFirst()); }
    void applyChosenArtwork(const QByteArray &, const MacAlbum &) override { }
};

} // namespace

// Each test calls open() first and then finds items by name through the helpers below, looking
// them up afresh on each call because rows and companions can be made anew while the page runs.
class AlbumPageViewTest : public test::TempHomeTest {
protected:
    // The fixture is declared after the harness, companions and chooser that it is given, so it is
    // destroyed before them. Keep this order when adding members.
    test::ViewHarness harness;
    test::StandInCompanions companions;
    FailingChooser chooser;
    std::unique_ptr<test::MainWindowFixture> fixture;
    MacAlbum album;

    void TearDown() override
    {
        // The window goes first because its "view" property points into the fixture, which must
        // outlive the items bound to it.
        delete harness.window();
        fixture.reset();
    }

    // The main window on the album page. `opensFirst`: the album is opened
    // as the window is made, before its companions and chooser are set, as
    // when the application starts on an album.
    bool open(bool opensFirst = false)
    {
        // The import reports back through the callback, so the wait runs the event loop until the
        // flag is set. Exactly one album must result; three files split over several albums would
        // make the later row checks meaningless.
        bool finished = false;
        harness.library().importFiles(
            {silentFlac("Dawn", 1, 1, 1000), silentFlac("Noon", 2, 0, 1000), silentFlac("Dusk", 2, 3, 900)}, false,
            [&finished] { finished = true; });
        if (!QTest::qWaitFor([&finished] { return finished; }, 60000) || harness.library().albums().size() != 1)
            return false;
        album = harness.library().albums().first();
        test::MainWindowFixtureOptions options;
        if (!opensFirst) {
            options.albumCompanions = &companions.registry;
            options.artworkChooser = &chooser;
        }
        fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults(), options);
        // Here the album is open before the companions and chooser arrive, so the view has to pass
        // them on to a page that already shows an album.
        if (opensFirst) {
            fixture->model().closeSettings();
            fixture->model().openAlbum(album);
            fixture->view().setAlbumCompanions(&companions.registry);
            fixture->view().setArtworkChooser(&chooser);
        }
        // The view is passed as the window's starting property, and the fixed size keeps the
        // layout the same between runs.
        QQuickWindow *window = harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1280, 800});
        if (!window)
            return false;
        // Done in both cases; with opensFirst it opens the same album a second time, now that the
        // window exists.
        fixture->model().closeSettings();
        fixture->model().openAlbum(album);
        // Until the header has its height and the rows stand below it.
        return QTest::qWaitFor(
            [this] {
                // The third row existing means the whole list is made. The null checks come before
                // the positions are read, and one pixel of slack allows for rounding. Clicks sent
                // before the layout settles could land on the wrong row.
                QQuickItem *tracks = harness.findIfAny(QStringLiteral("albumPage.tracks"));
                return row(2) && tracks && tracks->height() > 0
                    && row(0)->mapToScene({0, 0}).y() >= tracks->mapToScene({0, tracks->height()}).y() - 1
                    && tracks->mapToScene({0, 0}).y() > 200;
            },
            5000);
    }

    QQuickItem *row(int index) { return harness.findIfAny(QStringLiteral("albumTrack.%1").arg(index)); }
    QQuickItem *inRow(int index, const char *name) { return test::ViewHarness::findUnder(row(index), name); }
    // Gives null both for an item that doesn't exist and for one that is hidden, so a test can
    // check "not on screen" without caring which it is.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible() ? item : nullptr;
    }
    QString companionText() { return textOf(shown(QStringLiteral("standInCompanion.text"))); }
    QString toggleTooltip()
    {
        return harness.find(QStringLiteral("albumPage.inspectorToggle"))->property("help").toString();
    }
};

TEST_F(AlbumPageViewTest, TheAlbumPlaysAndTheInspectorFollowsClicksNotThePlayer)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(
        textOf(harness.find(QStringLiteral("albumPage.footer"))), "2019 · 3 songs · 48 min · Stored locally in Velmo");
    EXPECT_EQ(textOf(harness.find(QStringLiteral("albumPage.info"))), "2019 · 3 songs · 48 min");
    // Row 2 comes from the file tagged track 0, so its "2" is taken from its place in the list;
    // the files tagged 1 and 3 happen to stand at the places of the same number.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(textOf(inRow(index, "albumTrack.number")), QString::number(index + 1));
    EXPECT_EQ(textOf(inRow(2, "albumTrack.duration")), "15:00");
    // Nothing is clicked, selected or playing yet, so the inspector falls back to the first track.
    EXPECT_EQ(textOf(shown(QStringLiteral("albumInspector.title"))), "Dawn");
    EXPECT_EQ(companionText(), "Lyrics #1");

    // A double click on row 2 plays it, the album queued, untitled.
    harness.doubleClick(row(1));
    // If nothing plays, the size of the selection in the message tells whether the clicks reached
    // the row at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->player().currentTrack().has_value(); }, 5000))
        << fixture->model().selectedTrackIDs().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->player().isPlaying(); }, 10000))
        << fixture->player().errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(fixture->player().currentTrack()->libraryID, album.tracks[1].libraryID);
    // The queue is the whole album and doesn't start at the clicked row, which is what lets
    // previous() below reach the first track.
    EXPECT_EQ(fixture->player().queue(), album.tracks);
    EXPECT_EQ(fixture->player().queueTitle(), std::nullopt);
    QQuickItem *indicator = inRow(1, "albumTrack.indicator");
    ASSERT_TRUE(indicator);
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicator->isVisible(); }, 3000));
    // The speaker symbol takes the place of the number in the playing row, so the two must not be
    // visible together.
    EXPECT_EQ(indicator->property("name").toString(), "speaker.wave.2.fill");
    EXPECT_FALSE(inRow(1, "albumTrack.number")->isVisible());
    EXPECT_EQ(textOf(shown(QStringLiteral("albumInspector.title"))), "Noon");

    // A click on row 3 moves the inspector; the next track playing does not.
    harness.click(row(2));
    EXPECT_EQ(textOf(shown(QStringLiteral("albumInspector.title"))), "Dusk");
    EXPECT_TRUE(inRow(2, "albumTrack.highlight")->isVisible());
    EXPECT_FALSE(inRow(1, "albumTrack.highlight")->isVisible());
    // The text holds the companion's running number, so comparing it later also shows that the
    // companion was not made again.
    const QString dusk = companionText();
    // From Noon this steps back to Dawn. The inspector must stay on Dusk, because a clicked track
    // outranks the playing one.
    fixture->player().previous();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fixture->player().currentTrack()->libraryID == album.tracks[0].libraryID; }, 5000));
    EXPECT_EQ(textOf(shown(QStringLiteral("albumInspector.title"))), "Dusk");
    EXPECT_EQ(companionText(), dusk);

    // Ctrl+Alt+I hides the inspector and brings it back in the same mode.
    harness.click(QStringLiteral("albumInspector.mode.details"));
    EXPECT_TRUE(companionText().startsWith("Details #"));
    harness.click(QStringLiteral("albumInspector.mode.lyrics"));
    // The mode is back on lyrics before hiding, so the tooltip of the closed inspector must read
    // "Show Lyrics".
    EXPECT_EQ(toggleTooltip(), "Hide Lyrics, Details and About (Ctrl+Alt+I)");
    harness.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shown(QStringLiteral("albumInspector")), nullptr);
    EXPECT_EQ(toggleTooltip(), "Show Lyrics (Ctrl+Alt+I)");
    // Companions are numbered in the order they are made, so the next one gets before + 1 and
    // stands at index before in the list.
    const int before = int(companions.made.size());
    harness.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_NE(shown(QStringLiteral("albumInspector")), nullptr);
    // Showing the inspector again makes a new companion instead of reviving the hidden one.
    EXPECT_EQ(companionText(), QStringLiteral("Lyrics #%1").arg(before + 1));

    // Lyrics → Details → Lyrics: a fresh lyrics companion each time.
    harness.click(QStringLiteral("albumInspector.mode.details"));
    VELMO_TRY_VERIFY(companionText().startsWith("Details #"), 3000);
    harness.click(QStringLiteral("albumInspector.mode.lyrics"));
    // With before at 5, the reopened inspector holds #6, Details gets #7 and this Lyrics #8.
    // made[5] is then #6, which must be gone, and the final count of 8 shows that no extra
    // companion was made on the way.
    VELMO_TRY_COMPARE(companionText(), QStringLiteral("Lyrics #%1").arg(before + 3), 3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return companions.made[before].isNull(); }, 3000));
    EXPECT_EQ(companions.made.size(), before + 3);
}

TEST_F(AlbumPageViewTest, AnAlbumOpenedAsTheWindowIsMadeShowsItsCompanionAndChooser)
{
    ASSERT_TRUE(open(true));
    // The companion may appear only after a turn of the event loop, and its number is left open
    // because the album was opened twice.
    VELMO_TRY_VERIFY(companionText().startsWith(QStringLiteral("Lyrics #")), 3000);
    EXPECT_TRUE(shown(QStringLiteral("albumInspector.mode.details")));
    EXPECT_EQ(fixture->view().albumPage()->artworkChooser(), &chooser);
}

TEST_F(AlbumPageViewTest, EveryControlIsNamedAndTabFollowsTheReadingOrder)
{
    ASSERT_TRUE(open());
    QStringList unnamed;
    // Controls whose names don't start with "album" belong to the rest of the window and are left
    // out of this test.
    for (const QString &control : harness.controlsWithoutAccessibleName()) {
        if (control.startsWith("album"))
            unnamed << control;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

    const QStringList order = harness.tabOrder();
    const QStringList expected {"albumPage.back", "albumPage.inspectorToggle", "albumPage.play", "albumPage.shuffle",
        "albumPage.moreActions", "albumPage.tracks", "albumInspector.close", "albumInspector.mode.lyrics",
        "albumInspector.mode.details"};
    // Only the expected names are kept, so other stops between them do no harm. A name that is
    // missing, out of order or reached twice still fails the comparison.
    QStringList seen;
    for (const QString &name : order) {
        if (expected.contains(name))
            seen << name;
    }
    EXPECT_EQ(seen, expected) << order.join(", ").toStdString();

    // From the list's place, Down moves the inspection and Return plays.
    harness.find(QStringLiteral("albumPage.tracks"))->forceActiveFocus();
    // Nothing was clicked, so the list starts from the first track and one Down reaches the
    // second; Return then plays it without the mouse.
    harness.press(Qt::Key_Down);
    EXPECT_EQ(textOf(shown(QStringLiteral("albumInspector.title"))), "Noon");
    harness.press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->player().currentTrack().has_value(); }, 5000));
    EXPECT_EQ(fixture->player().currentTrack()->libraryID, album.tracks[1].libraryID);
}

// "Choose Image File…" reaches the chooser; each error it reports shows the
// alert with its message, and "OK" closes it.
TEST_F(AlbumPageViewTest, TheArtworkAlertShowsEachErrorOfTheChooser)
{
    ASSERT_TRUE(open());
    chooser.messages = {"Choose a readable image at least 64 pixels wide and high.",
        "The image was read but could not be saved to this album."};
    MacAlbumDetailModel &page = *fixture->view().albumPage();
    // A popup, not an item: a child object of the page.
    QObject *alert
        = harness.find(QStringLiteral("albumPage"))->findChild<QObject *>(QStringLiteral("albumPage.artworkAlert"));
    ASSERT_NE(alert, nullptr);
    // The loop walks a copy, because each run of the entry takes a message out of
    // chooser.messages.
    for (const QString &message : QStringList(chooser.messages)) {
        // The menu is opened anew for each message and the entry looked up in it again, so no
        // entry pointer is carried from one round to the next.
        ASSERT_TRUE(page.openMoreActions());
        const ContextMenuEntry *entry = page.moreActions()->entry(QStringLiteral("chooseImageFile"));
        ASSERT_NE(entry, nullptr);
        entry->run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }, 3000)) << message.toStdString();
        EXPECT_EQ(alert->property("title").toString(), "Artwork could not be added");
        EXPECT_EQ(chooser.artworkError(), message);
        // The alert is a QML object with no C++ type here, so accept is invoked by name. The error
        // must be cleared before the next round, or the wait for "opened" could be met by the old
        // alert.
        QMetaObject::invokeMethod(alert, "accept");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser.showingArtworkError(); }, 3000));
    }
}
