// The mini player on the private Xvfb over a real library of two FLACs with
// a cover, played through the offline output in real time: the window's
// fixed size, "Nothing Playing", the controls on the real player, the heart
// and its file, Up Next; and its two hosts, the "mini-player" window and the
// tray's panel, following "Float Above Other Windows" at once and after a
// restart, the panel's "Close Mini Player" closing the window only.
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "tests/support/wall_paced_output.h"
#include "velmo/app/mac_window_registry.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/navigation/window_ids.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/mini_player_view_model.h"
#include "velmo/playerviews/player_view_model.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/MiniPlayerWindow.qml"));

QStringList makeLibraryFiles()
{
    const QString cover = test::makePicture(QStringLiteral("cover.png"), QStringLiteral("testsrc=s=200x200"));
    QStringList files;
    for (const char *title : {"High Tide", "Low Tide"}) {
        const QString name = QString::fromLatin1(title);
        files << test::makeMedia(QString(name).remove(QLatin1Char(' ')) + QStringLiteral(".flac"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=40:sample_rate=44100"), QStringLiteral("-i"), cover,
                QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("1:v"),
                QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-disposition:v"),
                QStringLiteral("attached_pic"), QStringLiteral("-c:a"), QStringLiteral("flac"),
                QStringLiteral("-metadata"), QStringLiteral("title=") + name, QStringLiteral("-metadata"),
                QStringLiteral("artist=Ava Lune"), QStringLiteral("-metadata"), QStringLiteral("album=Shore")});
    }
    return files;
}

QQuickItem *findIn(QQuickWindow *window, const QString &name)
{
    return window ? test::ViewHarness::findUnder(window->contentItem(), name) : nullptr;
}

QQuickItem *shownIn(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = findIn(window, name);
    return item && item->isVisible() && item->width() > 0 ? item : nullptr;
}

void clickIn(QQuickWindow *window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    ASSERT_EQ(item->window(), window);
    test::ViewHarness::click(item);
}

// Opens the "ellipsis" menu of the mini player in `window` and chooses `item`.
void chooseFromMenu(QQuickWindow *window, const QString &item)
{
    ASSERT_NO_FATAL_FAILURE(clickIn(window, findIn(window, QStringLiteral("miniPlayer.menuButton"))));
    VELMO_TRY_VERIFY(shownIn(window, item), 5000);
    ASSERT_NO_FATAL_FAILURE(clickIn(window, findIn(window, item)));
}

} // namespace

class MiniPlayerViewTest : public test::TempHomeTest {
protected:
    std::unique_ptr<test::ViewHarness> harness = std::make_unique<test::ViewHarness>();
    std::unique_ptr<test::MainWindowFixture> fixture;
    std::unique_ptr<test::WallPacedOutput> pump;
    std::unique_ptr<MiniPlayerViewModel> model;
    QStringList opened;

    void TearDown() override { shutDown(); }

    // The windows let go of the view-model before it goes.
    void shutDown()
    {
        pump.reset();
        if (harness) {
            delete harness->window();
            for (QQuickWindow *host : {harness->windows().window(kMiniPlayerWindowID), harness->windows().panel()}) {
                if (host)
                    host->setProperty("view", QVariant::fromValue(static_cast<MiniPlayerViewModel *>(nullptr)));
            }
        }
        model.reset();
        fixture.reset();
    }

    DesktopPlayer &player() { return fixture->player(); }

    // The library, the fixture on the engine's window state, the mini
    // player's view-model handed to the registry's hosts, the output
    // rendering as fast as a clock on the wall runs.
    void prepare()
    {
        bool finished = false;
        harness->library().importFiles(makeLibraryFiles(), false, [&finished] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 60000));
        ASSERT_EQ(harness->library().tracks().size(), 2);
        test::MainWindowFixtureOptions options;
        options.artworkCache = &harness->artworkCache();
        options.windowState = &harness->playerWindowState();
        fixture = std::make_unique<test::MainWindowFixture>(harness->library(), harness->defaults(), options);
        MiniPlayerViewModel::Services services;
        services.playerModel = &fixture->playerBar();
        services.player = &fixture->player();
        services.library = &harness->library();
        services.defaults = &harness->defaults();
        services.windowState = &harness->playerWindowState();
        services.openWindow = [this](const QString &id) { opened << id; };
        services.dismissWindow = [this](const QString &id) { harness->windows().close(id); };
        model = std::make_unique<MiniPlayerViewModel>(std::move(services));
        harness->windows().onWindowMade = [this](const QString &id, QQuickWindow &window) {
            if (id == kMiniPlayerWindowID)
                window.setProperty("view", QVariant::fromValue(model.get()));
        };
        pump = std::make_unique<test::WallPacedOutput>(fixture->output());
        pump->start();
    }

    MacTrack trackTitled(const QString &title)
    {
        for (const MacTrack &track : harness->library().tracks())
            if (track.descriptor.title == title)
                return track;
        ADD_FAILURE() << "no track " << title.toStdString();
        return {};
    }

    void play()
    {
        const QList<MacTrack> queue {trackTitled(QStringLiteral("High Tide")), trackTitled(QStringLiteral("Low Tide"))};
        player().play(queue.first(), queue, QStringLiteral("Shore"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return player().isPlaying(); }, 10000));
    }

    QString currentTitle() { return player().currentTrack() ? player().currentTrack()->descriptor.title : QString(); }
};

// A fixed 470 × 138 window: only "Nothing Playing" without a track; with
// one, its controls act on the real player, the slider seeks all along a
// drag, the heart writes the favourites and Up Next opens Now Playing on
// the queue.
TEST_F(MiniPlayerViewTest, TheControlsDriveThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    QQuickWindow *window
        = harness->loadUrl(kWindow, {{QStringLiteral("view"), QVariant::fromValue(model.get())}}, true);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(470, 138));
    EXPECT_EQ(window->minimumSize(), QSize(470, 138));
    EXPECT_EQ(window->maximumSize(), QSize(470, 138));
    EXPECT_EQ(window->color(), QColor(Qt::transparent));
    EXPECT_EQ(window->property("title").toString(), "Mini Player");
    EXPECT_TRUE(shownIn(window, QStringLiteral("miniPlayer.nothingPlaying")));
    EXPECT_FALSE(findIn(window, QStringLiteral("miniPlayer.playPause")));
    EXPECT_FALSE(findIn(window, QStringLiteral("miniPlayer.artwork")));
    // Only the window's own buttons are there to press.
    EXPECT_EQ(harness->tabOrder(), (QStringList {"windowButtons.close", "windowButtons.minimize"}));
    EXPECT_TRUE(shownIn(window, QStringLiteral("windowButtons.close")));

    ASSERT_NO_FATAL_FAILURE(play());
    VELMO_TRY_VERIFY(shownIn(window, QStringLiteral("miniPlayer.playPause")), 5000);
    EXPECT_FALSE(findIn(window, QStringLiteral("miniPlayer.nothingPlaying")));
    EXPECT_EQ(findIn(window, QStringLiteral("miniPlayer.title"))->property("text").toString(), "High Tide");
    EXPECT_EQ(findIn(window, QStringLiteral("miniPlayer.artist"))->property("text").toString(), "Ava Lune");
    const QStringList unnamed = harness->controlsWithoutAccessibleName();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
    EXPECT_EQ(harness->tabOrder(),
        (QStringList {"windowButtons.close", "windowButtons.minimize", "miniPlayer.artwork", "miniPlayer.favorite",
            "miniPlayer.menuButton", "miniPlayer.progress", "miniPlayer.previous", "miniPlayer.playPause",
            "miniPlayer.next", "miniPlayer.upNext"}));

    harness->click(QStringLiteral("miniPlayer.playPause"));
    EXPECT_FALSE(player().isPlaying());
    harness->click(QStringLiteral("miniPlayer.next"));
    VELMO_TRY_COMPARE(currentTitle(), QStringLiteral("Low Tide"), 5000);
    harness->click(QStringLiteral("miniPlayer.previous"));
    VELMO_TRY_COMPARE(currentTitle(), QStringLiteral("High Tide"), 5000);
    if (player().isPlaying())
        harness->click(QStringLiteral("miniPlayer.playPause"));
    ASSERT_FALSE(player().isPlaying());

    // Paused, so that only the drag moves the position: it seeks at each
    // step and ends where the hand stopped.
    QQuickItem *slider = harness->find(QStringLiteral("miniPlayer.progress"));
    QSignalSpy moved(&player(), &DesktopPlayer::elapsedChanged);
    const double y = slider->height() / 2;
    harness->drag(slider, {slider->width() * 0.1, y}, {slider->width() * 0.6, y});
    EXPECT_GE(moved.size(), 5);
    EXPECT_NEAR(player().elapsed(), 0.6 * player().duration(), 0.1 * player().duration());
    harness->click(QStringLiteral("miniPlayer.playPause"));
    EXPECT_TRUE(player().isPlaying());

    harness->click(QStringLiteral("miniPlayer.favorite"));
    harness->library().waitForFileWrites();
    QFile favorites(QDir(harness->library().store().directoryPath()).filePath(MacLibrary::kFavoritesFileName));
    ASSERT_TRUE(favorites.open(QIODevice::ReadOnly));
    EXPECT_TRUE(favorites.readAll().contains(trackTitled(QStringLiteral("High Tide")).libraryID.toUtf8()));
    EXPECT_EQ(findIn(window, QStringLiteral("miniPlayer.favorite"))->property("symbol").toString(), "heart.fill");

    ASSERT_EQ(harness->playerWindowState().inspector(), MacPlayerInspectorMode::lyrics);
    harness->click(QStringLiteral("miniPlayer.upNext"));
    EXPECT_EQ(harness->playerWindowState().inspector(), MacPlayerInspectorMode::queue);
    harness->click(QStringLiteral("miniPlayer.artwork"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(window, QStringLiteral("miniPlayer.menu.openNowPlaying")));
    EXPECT_EQ(opened, (QStringList {"now-playing", "now-playing", "now-playing"}));
}

// The window and the tray's panel follow the menu's "Float Above Other
// Windows" chosen in the panel at once, and the window after a restart; the
// panel's "Close Mini Player" closes the window and leaves the panel.
TEST_F(MiniPlayerViewTest, BothHostsFollowTheFloatSetting)
{
    EXPECT_EQ(MacWindowRegistry::kMiniPlayerFloatsKey, MiniPlayerViewModel::kFloatsAboveWindowsKey);
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_NO_FATAL_FAILURE(play());
    QQuickWindow *window = harness->windows().open(kMiniPlayerWindowID);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickWindow *panel = harness->windows().openPanel(QPoint(600, 10));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    VELMO_TRY_VERIFY(shownIn(panel, QStringLiteral("miniPlayer.menuButton")), 5000);
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(panel->flags().testFlag(Qt::WindowStaysOnTopHint));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(panel, QStringLiteral("miniPlayer.menu.float")));
    EXPECT_TRUE(model->floatsAboveWindows());
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->flags().testFlag(Qt::WindowStaysOnTopHint));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(panel, QStringLiteral("miniPlayer.menu.close")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(panel->isVisible());

    // A restart: the same home, new services and windows.
    shutDown();
    harness.reset();
    harness = std::make_unique<test::ViewHarness>();
    EXPECT_EQ(harness->defaults().boolValue(MiniPlayerViewModel::kFloatsAboveWindowsKey), true);
    QQuickWindow *again = harness->windows().open(kMiniPlayerWindowID);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->flags().testFlag(Qt::WindowStaysOnTopHint));
}
