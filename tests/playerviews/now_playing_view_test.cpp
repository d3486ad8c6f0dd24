// The now-playing window on the private Xvfb over a real library of a
// lossless 96-kHz FLAC and a 44.1-kHz MP3 with a cover, played through the
// offline output in real time: the nothing-playing state, the stage's badge,
// heart and auto-follow, the split's bounds, Up Next, the inspector's panes
// through the show-queue command and a pane the test registers, and the
// share sheet's ways to close.
#include "platform/audio/offline_audio_output.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "tests/support/wall_paced_output.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/navigation/mac_command_actions.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/playerviews/mac_player_inspector_panes.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/now_playing_view_model.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml"));

// Both songs carry the same artist and album and the track numbers 1 and 2. Each lasts 40 seconds
// because playback runs in real time: a song must not end by itself while a test waits on the
// window.
QStringList makeLibraryFiles()
{
    // The picture is made first because its path is the second input of the MP3 command below.
    const QString cover = test::makePicture(QStringLiteral("cover.png"), QStringLiteral("testsrc=s=200x200"));
    // The sample rates given here come back in the stage's badge: 96000 is read as "96 kHz" and
    // 44100 as "44.1 kHz". For the MP3, "0:a" takes the sound from the sine input and "1:v" the
    // picture, which "attached_pic" marks as the cover.
    return {test::makeMedia(QStringLiteral("hires.flac"),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=40:sample_rate=96000"), QStringLiteral("-c:a"),
                    QStringLiteral("flac"), QStringLiteral("-metadata"), QStringLiteral("title=High Tide"),
                    QStringLiteral("-metadata"), QStringLiteral("artist=Ava Lune"), QStringLiteral("-metadata"),
                    QStringLiteral("album=Shore"), QStringLiteral("-metadata"), QStringLiteral("track=1")}),
        test::makeMedia(QStringLiteral("cover.mp3"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=660:duration=40:sample_rate=44100"), QStringLiteral("-i"), cover,
                QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("1:v"),
                QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-disposition:v"),
                QStringLiteral("attached_pic"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                QStringLiteral("-id3v2_version"), QStringLiteral("3"), QStringLiteral("-metadata"),
                QStringLiteral("title=Low Tide"), QStringLiteral("-metadata"), QStringLiteral("artist=Ava Lune"),
                QStringLiteral("-metadata"), QStringLiteral("album=Shore"), QStringLiteral("-metadata"),
                QStringLiteral("track=2")})};
}

// A QML file of the test's own, in the temporary home.
QUrl writeComponent(const QString &name, const QByteArray &qml)
{
    const QString path = QDir::home().filePath(name);
    QFile file(path);
    // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which a
    // function returning a URL cannot do.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when it goes out of scope, so the text is complete on disk
    // before a caller loads the URL.
    file.write(qml);
    return QUrl::fromLocalFile(path);
}

// A null item reads as an empty text, so a missing item fails the comparison with the expected
// words instead of crashing the test. It also lets a wait poll an item that comes and goes.
QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

// The harness holds the library, the defaults, the window state and the window; the fixture builds
// the player and view models over these; the pump drives the fixture's output. A test calls
// prepare() first, since player(), view(), open() and play() all reach through the fixture, which
// is null until then.
class NowPlayingViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;
    std::unique_ptr<test::WallPacedOutput> pump;

    // The order runs against the direction of use. The pump works on the fixture's output, so it
    // goes first. The window is bound to the fixture's view model, so it must be gone before the
    // fixture is.
    void TearDown() override
    {
        pump.reset();
        delete harness.window();
        fixture.reset();
    }

    DesktopPlayer &player() { return fixture->player(); }
    NowPlayingViewModel &view() { return fixture->nowPlaying(); }

    // The library, the fixture on the engine's window state, the output
    // rendering as fast as a clock on the wall runs.
    void prepare()
    {
        // The import reports its end through the callback, so the wait keeps the event loop
        // turning until the flag is set, for at most 60 seconds.
        bool finished = false;
        harness.library().importFiles(makeLibraryFiles(), false, [&finished] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 60000));
        ASSERT_EQ(harness.library().tracks().size(), 2);
        test::MainWindowFixtureOptions options;
        // The fixture shares the harness's cache and window state, so what the window stores can
        // be read back through harness.playerWindowState().
        options.artworkCache = &harness.artworkCache();
        options.windowState = &harness.playerWindowState();
        fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults(), options);
        // The pump needs the fixture's output, so it can only be made after the fixture.
        pump = std::make_unique<test::WallPacedOutput>(fixture->output());
        pump->start();
    }

    QQuickWindow *open()
    {
        return harness.loadUrl(kWindow, {{QStringLiteral("view"), QVariant::fromValue(&view())}}, true, {1120, 760});
    }

    // An unknown title records a failure without stopping the test and returns an empty track,
    // because a function with a return value cannot use a fatal assertion.
    MacTrack trackTitled(const QString &title)
    {
        for (const MacTrack &track : harness.library().tracks())
            if (track.descriptor.title == title)
                return track;
        ADD_FAILURE() << "no track " << title.toStdString();
        return {};
    }

    // Both songs in the queue "Shore", from `title`.
    void play(const QString &title)
    {
        // The queue's order does not depend on the title played: "High Tide" is row 0 and "Low
        // Tide" row 1. The row checks and the step to the next track rely on this.
        QList<MacTrack> queue {trackTitled(QStringLiteral("High Tide")), trackTitled(QStringLiteral("Low Tide"))};
        player().play(trackTitled(title), queue, QStringLiteral("Shore"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return player().isPlaying(); }, 10000));
    }

    // Gives the item only if it exists, is visible along with its parents and has a width;
    // otherwise null, so it serves directly as the condition of a wait. Opacity is not looked at,
    // so a fully transparent item still counts as shown.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible() && item->width() > 0 ? item : nullptr;
    }
};

// Nothing playing: only the message. The FLAC: its badge, the heart and
// auto-follow writing their files, the split's bounds, Up Next lit on the
// current row and a click on the other row playing it from 0:00.
TEST_F(NowPlayingViewTest, TheWindowShowsTheTrackAndActsOnIt)
{
    // A fatal assertion inside a helper leaves only the helper. The wrapper ends the test as well,
    // before open() would use a fixture that was never made.
    ASSERT_NO_FATAL_FAILURE(prepare());
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->minimumSize(), QSize(860, 620));
    EXPECT_EQ(window->title(), "Now Playing");
    EXPECT_EQ(textOf(shown(QStringLiteral("nowPlaying.nothingPlaying.title"))), "Nothing Playing");
    EXPECT_EQ(textOf(shown(QStringLiteral("nowPlaying.nothingPlaying.message"))),
        "Choose an album or double-click a song in your library.");
    // These look for the items themselves rather than for shown ones: with nothing playing, the
    // bar and the inspector must not exist, not merely be hidden.
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("topBar")));
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("inspector")));

    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("High Tide")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("stage.badge.text")); }, 5000));
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("nowPlaying.nothingPlaying")));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("stage.badge.text"))), "FLAC · 96 kHz");
    EXPECT_EQ(textOf(harness.find(QStringLiteral("stage.title"))), "High Tide");
    EXPECT_EQ(textOf(harness.find(QStringLiteral("topBar.queueTitle"))), "Shore");
    // Lyrics are stored and have no pane: Up Next shows, lyrics stay stored.
    EXPECT_EQ(textOf(harness.find(QStringLiteral("inspector.title"))), "Up Next");
    EXPECT_EQ(harness.playerWindowState().inspector(), MacPlayerInspectorMode::lyrics);
    // No share composer is set in this test. The share sheet's test sets one before opening the
    // window and then waits for this same button.
    EXPECT_FALSE(shown(QStringLiteral("topBar.share")));
    EXPECT_FALSE(shown(QStringLiteral("topBar.more")));
    const QStringList unnamed = harness.controlsWithoutAccessibleName();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();

    // The stored bytes are only compared for a change, so the check does not depend on their
    // format or on a value having been stored before.
    const std::optional<QByteArray> preferencesBefore
        = harness.defaults().dataValue(MacPlaybackPreferencesStore::kPreferencesKey);
    const bool followed = player().autoFollowEnabled();
    harness.click(QStringLiteral("stage.autoFollow"));
    EXPECT_EQ(player().autoFollowEnabled(), !followed);
    EXPECT_NE(harness.defaults().dataValue(MacPlaybackPreferencesStore::kPreferencesKey), preferencesBefore);

    const QString favorites = QDir(harness.library().store().directoryPath()).filePath(MacLibrary::kFavoritesFileName);
    QQuickItem *heart = harness.find(QStringLiteral("stage.favorite"));
    EXPECT_EQ(heart->property("accessibleName").toString(), "Favorite");
    harness.click(heart);
    // The file is read straight from disk below, so pending writes have to be finished first.
    harness.library().waitForFileWrites();
    QFile file(favorites);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The favourites file is searched for the track's library ID, not its title.
    EXPECT_TRUE(file.readAll().contains(trackTitled(QStringLiteral("High Tide")).libraryID.toUtf8()));
    EXPECT_EQ(heart->property("accessibleName").toString(), "Remove from Favorites");

    // The divider to both ends.
    QQuickItem *stage = harness.find(QStringLiteral("stage"));
    QQuickItem *inspector = harness.find(QStringLiteral("inspector"));
    QQuickItem *handle = harness.find(QStringLiteral("nowPlaying.splitHandle"));
    const QPointF grip(handle->width() / 2, handle->height() / 2);
    // The targets lie 10 points inside the left and right edges of the window. The start is
    // measured anew each time because the first drag moves the handle: from a centre at 700, the
    // target 10 gives an offset of -690. The right edge comes last, which leaves the inspector at
    // its minimum for the check after the loop.
    for (const double x : {10.0, window->width() - 10.0}) {
        const QPointF from = handle->mapToScene(grip);
        harness.drag(handle, grip, grip + QPointF(x - from.x(), 0));
        EXPECT_GE(inspector->width(), 320);
        EXPECT_LE(inspector->width(), 560);
        EXPECT_GE(stage->width(), 500);
    }
    EXPECT_EQ(inspector->width(), 320);
    window->resize(860, 620);
    // The two widths still add up to about 1120 until the layout follows the resize, so this waits
    // for the new layout; 861 is the window's 860 and one point of slack. With the inspector at
    // 320, the stage can have up to 540, which is above its minimum of 500.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->width() + inspector->width() <= 861; }, 5000));
    EXPECT_GE(stage->width(), 500);
    EXPECT_GE(inspector->width(), 320);
    window->resize(1120, 760);

    // Up Next: the current row lit; the other row plays from its start.
    QQuickItem *first = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (first = shown(QStringLiteral("queueInspector.row.0"))); }, 5000));
    // The pointer is guarded because changing the track replaces the pane and with it this row.
    QPointer<QQuickItem> second = harness.find(QStringLiteral("queueInspector.row.1"));
    EXPECT_GT(harness.findUnder(first, QStringLiteral("queueInspector.row.highlight"))->opacity(), 0);
    EXPECT_EQ(harness.findUnder(second, QStringLiteral("queueInspector.row.highlight"))->opacity(), 0);
    EXPECT_EQ(textOf(harness.find(QStringLiteral("queueInspector.source"))), "Playing from Shore");
    // Playback runs at the pace of the clock, so after this pause "High Tide" is more than a
    // second in. Without it, the check for less than one second elapsed could pass even if the
    // position were carried over.
    QTest::qWait(1500);
    harness.click(second);
    EXPECT_EQ(player().currentTrack()->descriptor.title, "Low Tide");
    EXPECT_LT(player().elapsed(), 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return textOf(shown(QStringLiteral("stage.badge.text"))) == "MP3 · 44.1 kHz"; }, 5000));
    // A new track is a new pane.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (second = shown(QStringLiteral("queueInspector.row.1"))); }, 5000));
    // The queue keeps its order when a row is clicked: "Low Tide" is still row 1, and the
    // highlight has moved to it.
    EXPECT_GT(harness.findUnder(second, QStringLiteral("queueInspector.row.highlight"))->opacity(), 0);
}

// The show-queue command turns a stored other mode to Up Next. A Details
// pane of the test's is offered, chosen, kept over closing and reopening,
// and made anew for a new track in the same mode.
TEST_F(NowPlayingViewTest, TheInspectorShowsTheChosenPaneAndMakesItAnewPerTrack)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    MacPlayerWindowState &state = harness.playerWindowState();
    state.setInspector(MacPlayerInspectorMode::details);
    fixture->model().commandActions().showQueue();
    EXPECT_EQ(state.inspector(), MacPlayerInspectorMode::queue);
    // The command is checked by the window name the fixture recorded; the test loads the window
    // itself with open() further down.
    EXPECT_EQ(fixture->openedWindows(), QStringList {"now-playing"});

    int made = 0;
    // A pane is a QML file and a function that makes its model for a track. The title travels in
    // the model's object name, which the QML shows as shownTitle, so the test can tell which track
    // a pane was made for. The model belongs to the parent passed in.
    fixture->inspectorPanes().registerPane(MacPlayerInspectorMode::details,
        {writeComponent(QStringLiteral("Details.qml"),
             "import QtQuick\n"
             "Item {\n"
             "    objectName: \"testDetails\"\n"
             "    property QtObject paneModel: null\n"
             "    property QtObject playerModel: null\n"
             "    property string shownTitle: paneModel ? paneModel.objectName : \"\"\n"
             "}\n"),
            [&made](const MacTrack &track, QObject *parent) {
                // The count tells a reused model from a new one, which the pane's looks alone
                // would not show.
                ++made;
                auto *model = new QObject(parent);
                model->setObjectName(track.descriptor.title);
                return model;
            }});
    ASSERT_TRUE(open());
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("High Tide")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("queueInspector")); }, 5000));
    EXPECT_TRUE(shown(QStringLiteral("topBar.inspector.queue")));
    // Only modes with a pane get a button: the queue has its own and details was registered above,
    // while lyrics has none.
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("topBar.inspector.lyrics")));
    harness.click(QStringLiteral("topBar.inspector.details"));
    EXPECT_EQ(state.inspector(), MacPlayerInspectorMode::details);
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny(QStringLiteral("testDetails")); }, 5000));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("inspector.title"))), "Details");
    EXPECT_EQ(harness.find(QStringLiteral("testDetails"))->property("shownTitle").toString(), "High Tide");

    harness.window()->close();
    ASSERT_TRUE(open());
    QPointer<QQuickItem> pane;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (pane = harness.findIfAny(QStringLiteral("testDetails"))); }, 5000));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("inspector.title"))), "Details");
    // The reopened window shows the pane with the model made before closing; a second call would
    // mean that the model had been tied to the window.
    EXPECT_EQ(made, 1);

    player().next();
    // Waits for both the second model and the end of the old pane, whose guarded pointer then
    // turns null. Both panes have the same object name, so searching earlier could find the old
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return made == 2 && !pane; }, 5000));
    QQuickItem *next = harness.find(QStringLiteral("testDetails"));
    EXPECT_EQ(next->property("shownTitle").toString(), "Low Tide");
}

// The visualiser's pulse moves while the window shows and playback runs,
// and its timer stops while the window is minimised or hidden.
TEST_F(NowPlayingViewTest, TheVisualiserMovesOnlyWhileItsWindowShows)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("High Tide")));
    QQuickItem *visualizer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (visualizer = shown(QStringLiteral("stage.visualizer"))); }, 5000));
    // The property is read afresh at each call, so the same lambda serves every wait below. The
    // song plays throughout, which leaves the window's state as the only thing the test changes.
    const auto animating = [&] { return visualizer->property("animating").toBool(); };
    ASSERT_TRUE(QTest::qWaitFor(animating, 5000));

    window->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !animating(); }, 5000));
    // Bringing the window back shows that the stop was temporary, and makes the hiding below start
    // from a moving visualiser.
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor(animating, 5000));

    window->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !animating(); }, 5000));
}

// A stand-in composer: the sheet shows it with the card, and closes on
// Escape, on a press outside it and when its track leaves the library.
TEST_F(NowPlayingViewTest, TheShareSheetClosesOnEscapeOutsideAndWhenItsTrackLeaves)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    // The composer is set before the window opens. It writes the card's title and quality into one
    // text, so the test can read what the sheet was given.
    view().setShareComposer(writeComponent(QStringLiteral("Composer.qml"),
        "import QtQuick\n"
        "Item {\n"
        "    objectName: \"composer\"\n"
        "    property QtObject card: null\n"
        "    property QtObject pickers: null\n"
        "    signal done()\n"
        "    implicitWidth: 460\n"
        "    implicitHeight: 300\n"
        "    Text { objectName: \"composer.title\"; text: card ? card.title + \" · \" + card.quality : \"\" }\n"
        "}\n"));
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("High Tide")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("topBar.share")); }, 5000));

    // A text without words has no width and so does not count as shown; the wait therefore ends
    // only once the card has arrived and filled the title.
    const auto openSheet = [&] {
        harness.click(QStringLiteral("topBar.share"));
        return QTest::qWaitFor([&] { return shown(QStringLiteral("composer.title")); }, 5000);
    };
    // Closed means both that the view model has dropped its flag and that the composer is no
    // longer shown, so neither half can lag unnoticed.
    const auto closed = [&] {
        return QTest::qWaitFor(
            [&] { return !view().showingShareComposer() && !shown(QStringLiteral("composer")); }, 5000);
    };
    ASSERT_TRUE(openSheet());
    EXPECT_EQ(textOf(harness.find(QStringLiteral("composer.title"))), "High Tide · Lossless · FLAC · 96 kHz");
    harness.press(Qt::Key_Escape);
    EXPECT_TRUE(closed());

    ASSERT_TRUE(openSheet());
    // The point is 12 points in from the window's lower left corner, away from the composer, which
    // asks for 460 by 300 in a window of 1120 by 760.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(12, window->height() - 12));
    EXPECT_TRUE(closed());
    // The press closes the sheet and does nothing to playback.
    EXPECT_TRUE(player().isPlaying());

    ASSERT_TRUE(openSheet());
    // The ID is copied before the removal, while the player still has its current track.
    const QString current = player().currentTrack()->libraryID;
    harness.library().removeTracks({current});
    // The player is handed the remaining tracks explicitly; the sheet is expected to close once
    // both the library and the player have let the track go.
    player().syncLibraryTracks(harness.library().tracks());
    EXPECT_TRUE(closed());
}
