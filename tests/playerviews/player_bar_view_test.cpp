// The player bar and Up Next in the main window on the private Xvfb, over a
// real library of generated FLACs played through the offline output in real
// time: the times advance, Space pauses and resumes through the menu, ticks
// neither seek nor save, the handle seeks, and Up Next plays, reorders and
// closes as a user expects.
#include "platform/audio/offline_audio_output.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "tests/support/wall_paced_output.h"
#include "velmo/app/mac_menu_commands.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playerviews/player_view_model.h"
#include "velmo/playerviews/queue_list_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// Five FLACs of a 75-s tone, numbered 1 … 5, of one album.
QStringList makeAlbumOfFive()
{
    QStringList files;
    for (int i = 1; i <= 5; ++i) {
        files << test::makeMedia(QStringLiteral("%1.flac").arg(i),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=%1:duration=75:sample_rate=8000").arg(220 * i), QStringLiteral("-ac"),
                QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-metadata"),
                QStringLiteral("title=Tone %1").arg(i), QStringLiteral("-metadata"), QStringLiteral("artist=Ava Lune"),
                QStringLiteral("-metadata"), QStringLiteral("album_artist=Ava Lune"), QStringLiteral("-metadata"),
                QStringLiteral("album=Five"), QStringLiteral("-metadata"), QStringLiteral("track=%1").arg(i)});
    }
    return files;
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// The removal confirmation's window while it shows, and its items.
QQuickWindow *dialogWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QStringLiteral("confirmationDialog") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

QQuickItem *dialogItem(const QString &name)
{
    QQuickWindow *window = dialogWindow();
    return window ? test::ViewHarness::findUnder(window->contentItem(), name) : nullptr;
}

} // namespace

class PlayerBarViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;
    std::unique_ptr<test::WallPacedOutput> pump;

    void TearDown() override
    {
        pump.reset();
        delete harness.window();
        fixture.reset();
    }

    DesktopPlayer &player() { return fixture->player(); }
    QList<MacTrack> tracks() { return harness.library().tracks(); }

    // The main window over the album, its menu published, the output
    // rendering as fast as a clock on the wall runs.
    QQuickWindow *open()
    {
        bool finished = false;
        harness.library().importFiles(makeAlbumOfFive(), false, [&finished] { finished = true; });
        EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 60000));
        EXPECT_EQ(tracks().size(), 5);
        fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults());
        QQuickWindow *window = harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760});
        if (!window)
            return nullptr;
        fixture->model().closeSettings();
        harness.menuCommands().publish(window, fixture->model().commandActions());
        pump = std::make_unique<test::WallPacedOutput>(fixture->output());
        pump->start();
        return window;
    }

    // Plays the album from its first song and waits until it sounds.
    void playAlbum()
    {
        player().play(tracks().first(), tracks(), QStringLiteral("Five"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return player().isPlaying(); }, 10000));
    }

    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible() && item->height() > 0 ? item : nullptr;
    }

    QStringList queueTitles()
    {
        QStringList titles;
        for (const MacTrack &track : player().queue())
            titles << track.descriptor.title;
        return titles;
    }
};

// Without a track: the placeholder, play/pause and the track button off,
// 0:00 and -0:00. Every control of the bar has a name.
TEST_F(PlayerBarViewTest, WithoutATrackTheBarInvitesAChoice)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(harness.find(QStringLiteral("playerBar.placeholder"))->isVisible());
    EXPECT_FALSE(harness.find(QStringLiteral("playerBar.playPause"))->isEnabled());
    EXPECT_FALSE(harness.find(QStringLiteral("playerBar.track"))->isEnabled());
    EXPECT_EQ(textOf(harness.find(QStringLiteral("playerBar.elapsed"))), "0:00");
    EXPECT_EQ(textOf(harness.find(QStringLiteral("playerBar.remaining"))), "-0:00");
    EXPECT_EQ(harness.find(QStringLiteral("playerBar.progressSlider"))->property("to").toDouble(), 1);
    const QStringList unnamed = harness.controlsWithoutAccessibleName().filter(QStringLiteral("playerBar"));
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
    const QQuickItem *capsule = harness.find(QStringLiteral("playerBar.capsule"));
    EXPECT_LE(capsule->width(), 840);
    EXPECT_EQ(capsule->height(), 50);
}

// Playing: the times advance; untouched play neither seeks nor saves more
// than the player's own five-second save; Space pauses and resumes; dragging
// the handle to the middle seeks there; repeat clicks store the modes; the
// track and mini player buttons open their windows.
TEST_F(PlayerBarViewTest, TheBarFollowsPlaybackAndActsOnlyOnTheUsersMoves)
{
    ASSERT_TRUE(open());
    int sessionWrites = 0;
    bool counting = false;
    QObject::connect(&harness.defaults(), &UserDefaults::valueChanged, [&](const QString &key) {
        if (counting && key == MacPlaybackPersistence::kSessionKey)
            ++sessionWrites;
    });
    playAlbum();
    QElapsedTimer played;
    played.start();
    QTest::qWait(1000);
    counting = true;
    // Meanwhile the progress moves a pixel of its track at a time.
    QQuickItem *progress = harness.find(QStringLiteral("playerBar.progressSlider"));
    const double pixels
        = std::round(progress->property("availableWidth").toDouble() * harness.window()->devicePixelRatio());
    const double to = progress->property("to").toDouble();
    QSet<double> steps;
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(50);
        const double step = progress->property("value").toDouble() / to * pixels;
        EXPECT_NEAR(step, std::round(step), 1e-6);
        steps.insert(step);
    }
    EXPECT_GE(steps.size(), 2);
    QQuickItem *elapsed = harness.find(QStringLiteral("playerBar.elapsed"));
    QQuickItem *remaining = harness.find(QStringLiteral("playerBar.remaining"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0:0\\d$")).match(textOf(elapsed)).hasMatch())
        << textOf(elapsed).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-1:1\\d$")).match(textOf(remaining)).hasMatch())
        << textOf(remaining).toStdString();
    const QString atThree = textOf(elapsed);
    QTest::qWait(1000);
    counting = false;
    EXPECT_LE(sessionWrites, 1);
    // Advancing, however busy the machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return textOf(elapsed) > atThree; }, 5000)) << atThree.toStdString();
    EXPECT_EQ(textOf(harness.find(QStringLiteral("playerBar.title"))), "Tone 1");
    EXPECT_EQ(textOf(harness.find(QStringLiteral("playerBar.status"))), "Ava Lune — Five");

    // Space belongs to the menu's "Play or Pause".
    harness.press(Qt::Key_Space);
    EXPECT_FALSE(player().isPlaying());
    harness.press(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([this] { return player().isPlaying(); }, 5000));

    QQuickItem *slider = harness.find(QStringLiteral("playerBar.progressSlider"));
    QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
    ASSERT_TRUE(handle);
    const QPointF from = handle->mapToItem(slider, QPointF(handle->width() / 2, handle->height() / 2));
    const double left = slider->property("leftPadding").toDouble();
    const double track = slider->width() - left - slider->property("rightPadding").toDouble();
    harness.drag(slider, from, QPointF(left + track / 2, from.y()));
    EXPECT_NEAR(player().elapsed(), player().duration() / 2, 4) << player().elapsed();

    const struct {
        const char *stored;
    } repeats[] = {{"all"}, {"one"}, {"off"}};
    for (const auto &mode : repeats) {
        harness.click(QStringLiteral("playerBar.repeat"));
        EXPECT_EQ(harness.defaults().stringValue(QStringLiteral("mac.playback.repeatMode")),
            QString::fromLatin1(mode.stored));
    }

    harness.click(QStringLiteral("playerBar.track"));
    harness.click(QStringLiteral("playerBar.miniPlayer"));
    EXPECT_EQ(fixture->openedWindows(), (QStringList {"now-playing", "mini-player"}));
}

// Up Next over the album of five: the current row's menu offers only the
// library removal; the last row dragged to the top moves in the player and
// its saved session; the current row does not move; a click plays its row
// from the start; a click outside closes it and one click opens it again.
TEST_F(PlayerBarViewTest, UpNextPlaysMovesAndClosesAsExpected)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    playAlbum();
    harness.click(QStringLiteral("playerBar.upNext"));
    QQuickItem *list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            list = shown(QStringLiteral("queueView.list"));
            // The rows are made after the count changes, when the list lays out.
            return list && list->property("count").toInt() == 5 && shown(QStringLiteral("queueRow.4"));
        },
        5000));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("queueView.source"))), "Playing from Five");
    QueueListModel &model = *fixture->playerBar().queue();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);

    // The current row's menu.
    QQuickItem *first = harness.find(QStringLiteral("queueRow.0"));
    harness.click(first, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("queueView.menu.removeFromLibrary")); }, 5000));
    EXPECT_FALSE(shown(QStringLiteral("queueView.menu.removeFromQueue")));
    harness.press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("queueView.menu.removeFromLibrary")); }, 5000));
    EXPECT_TRUE(list->isVisible());

    // Row 5 to the top.
    QQuickItem *fifth = harness.find(QStringLiteral("queueRow.4"));
    harness.drag(fifth, {fifth->width() / 2, fifth->height() / 2}, fifth->mapFromItem(first, {first->width() / 2, 4}));
    EXPECT_EQ(queueTitles(), (QStringList {"Tone 5", "Tone 1", "Tone 2", "Tone 3", "Tone 4"}));
    EXPECT_EQ(moves.size(), 1);
    EXPECT_EQ(resets.size(), 0);
    QStringList saved;
    for (const MacTrack &track : player().queue())
        saved << track.libraryID;
    const std::optional<MacPlaybackSession> session = MacPlaybackPersistence(harness.defaults()).load().session;
    ASSERT_TRUE(session);
    EXPECT_EQ(session->queueIDs, saved);
    EXPECT_EQ(textOf(test::ViewHarness::findUnder(
                  harness.find(QStringLiteral("queueRow.0")), QStringLiteral("queueRow.title"))),
        "Tone 5");

    // The current row (now the second) stays where it is.
    QQuickItem *current = harness.find(QStringLiteral("queueRow.1"));
    QQuickItem *last = harness.find(QStringLiteral("queueRow.4"));
    harness.drag(current, {current->width() / 2, current->height() / 2},
        current->mapFromItem(last, {last->width() / 2, last->height() - 4}));
    EXPECT_EQ(queueTitles(), (QStringList {"Tone 5", "Tone 1", "Tone 2", "Tone 3", "Tone 4"}));

    // A click on the third row plays Tone 2 from its start.
    harness.click(harness.find(QStringLiteral("queueRow.2")));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return player().isPlaying() && player().currentTrack()->descriptor.title == "Tone 2"; }, 5000));
    EXPECT_LT(player().elapsed(), 1);
    EXPECT_EQ(queueTitles(), (QStringList {"Tone 5", "Tone 1", "Tone 2", "Tone 3", "Tone 4"}));

    // A click outside closes it; one click on the button opens it again.
    harness.click(QStringLiteral("sidebar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 5000));
    harness.click(QStringLiteral("playerBar.upNext"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("queueView.list")); }, 5000));
    // And the button closes it.
    harness.click(QStringLiteral("playerBar.upNext"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 5000));
}

// The current track's menu asks about the track that was current when it
// opened, even after playback moved on; a cancel removes nothing.
TEST_F(PlayerBarViewTest, TheTrackMenuAsksAboutTheTrackCurrentWhenItOpened)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    playAlbum();
    QQuickItem *track = harness.find(QStringLiteral("playerBar.track"));
    harness.click(track, Qt::RightButton);
    QQuickItem *remove = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (remove = shown(QStringLiteral("playerBar.trackMenu.removeFromLibrary"))) != nullptr; }, 5000));
    player().next();
    ASSERT_TRUE(QTest::qWaitFor([this] { return player().currentTrack()->descriptor.title == "Tone 2"; }, 5000));
    harness.click(remove);
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogWindow() != nullptr; }, 5000));
    EXPECT_EQ(textOf(dialogItem(QStringLiteral("confirmationDialog.message"))), "Remove “Tone 1” from Library?");
    QQuickItem *cancel = dialogItem(QStringLiteral("confirmationDialog.cancel"));
    ASSERT_TRUE(cancel);
    harness.click(cancel);
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogWindow() == nullptr; }, 5000));
    EXPECT_EQ(tracks().size(), 5);
}
