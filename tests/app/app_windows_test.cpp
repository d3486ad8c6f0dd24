#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/app/mac_menu_commands.h"
#include "velmo/app/mac_status_item.h"
#include "velmo/app/mac_window_registry.h"
#include "velmo/app/window_frames.h"
#include "velmo/navigation/window_ids.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace velmo;

namespace {

QStringList visibleWindows()
{
    QStringList names;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            names << window->objectName();
    }
    return names;
}

bool menuItemEnabled(QQuickWindow &window, const QString &id)
{
    QObject *item = window.findChild<QObject *>(QStringLiteral("menu-") + id);
    return item && item->property("enabled").toBool();
}

// Brings `window` to the front until it has the focus: other view tests
// share the X server, which has no window manager, and may take it meanwhile.
bool holdFocus(QQuickWindow &window, const std::function<bool()> &until)
{
    return QTest::qWaitFor([&] {
        if (!window.isActive())
            window.requestActivate();
        return window.isActive() && until();
    });
}

} // namespace

// Windows by id: the main window alone at first, the others made on request,
// each with its title and sizes; a second request raises the same window.
TEST(AppWindows, OpenByIdWithTheirTitlesAndSizes)
{
    // Kept frames stay in this test's own settings.
    const test::ScopedTempHome home;
    test::ViewHarness harness;
    MacWindowRegistry &windows = harness.windows();
    QQuickWindow *main = windows.open(kMainWindowID);
    ASSERT_TRUE(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("main")});
    EXPECT_EQ(main->title(), QStringLiteral("Velmo"));
    EXPECT_EQ(main->size(), QSize(1180, 760));
    EXPECT_EQ(main->minimumSize(), QSize(940, 600));
    // A build without an update feed offers no update check.
    EXPECT_FALSE(main->findChild<QObject *>(QStringLiteral("menu-") + MacMenuCommands::kCheckForUpdates));
    EXPECT_TRUE(main->findChild<QObject *>(QStringLiteral("menu-quit")));
    // Items show their shortcut's text.
    QObject *keys = main->findChild<QObject *>(QStringLiteral("menu-import-music.shortcut"));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->property("text").toString(), QStringLiteral("Ctrl+O"));

    QQuickWindow *nowPlaying = windows.open(kNowPlayingWindowID);
    ASSERT_TRUE(nowPlaying);
    EXPECT_EQ(nowPlaying->title(), QStringLiteral("Now Playing"));
    EXPECT_EQ(nowPlaying->size(), QSize(1120, 760));
    EXPECT_EQ(nowPlaying->minimumSize(), QSize(860, 620));

    QQuickWindow *mini = windows.open(kMiniPlayerWindowID);
    ASSERT_TRUE(mini);
    EXPECT_EQ(mini->title(), QStringLiteral("Mini Player"));
    EXPECT_EQ(mini->size(), QSize(470, 138));
    EXPECT_EQ(mini->minimumSize(), mini->maximumSize());
    EXPECT_TRUE(mini->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(mini->flags().testFlag(Qt::WindowStaysOnTopHint));

    // Closing the main window hides it; opening it again brings the same one.
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(windows.open(kMainWindowID), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(windows.open(QStringLiteral("settings")), nullptr);
}

// The menus act for the focused main window only; plain Space and Ctrl+Left
// typed into a text field edit the text and leave playback alone.
TEST(AppWindows, MenusFollowTheFocusAndLeaveTypingToTextFields)
{
    // Kept frames stay in this test's own settings.
    const test::ScopedTempHome home;
    test::ViewHarness harness;
    MacWindowRegistry &windows = harness.windows();
    MacMenuCommands &commands = harness.menuCommands();
    commands.checkForUpdates = [] {};
    QQuickWindow *main = windows.open(kMainWindowID);
    ASSERT_TRUE(main);
    QStringList called;
    MacCommandActions actions;
    actions.togglePlayback = [&] { called << QStringLiteral("toggle"); };
    actions.previousTrack = [&] { called << QStringLiteral("previous"); };
    actions.navigate = [&](MacLibrarySection section) { called << rawValue(section); };
    commands.publish(main, actions);
    ASSERT_TRUE(holdFocus(*main, [&] { return menuItemEnabled(*main, QStringLiteral("toggle-playback")); }));
    EXPECT_FALSE(menuItemEnabled(*main, QStringLiteral("new-playlist")));

    QTest::keyClick(main, Qt::Key_Space);
    QTest::keyClick(main, Qt::Key_3, Qt::ControlModifier);
    QTest::keyClick(main, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(called, QStringList({"toggle", "Albums", "previous"}));

    QQmlComponent component(&harness.engine());
    component.setData("import QtQuick.Controls\nTextField { objectName: \"probeField\"; width: 200; text: \"ab\" }",
        QUrl(QStringLiteral("qrc:/probe/Field.qml")));
    auto *field = qobject_cast<QQuickItem *>(component.create());
    ASSERT_TRUE(field) << component.errorString().toStdString();
    field->setParentItem(main->contentItem());
    field->forceActiveFocus();
    ASSERT_TRUE(holdFocus(*main, [] { return true; }));
    QTest::keyClick(main, Qt::Key_Space);
    QTest::keyClick(main, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(main, Qt::Key_Space);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral(" ab "));
    EXPECT_EQ(called.size(), 3);

    QQuickWindow *nowPlaying = windows.open(kNowPlayingWindowID);
    ASSERT_TRUE(holdFocus(*nowPlaying, [&] { return !menuItemEnabled(*main, QStringLiteral("toggle-playback")); }));
    EXPECT_TRUE(menuItemEnabled(*main, MacMenuCommands::kCheckForUpdates));
    windows.open(kMainWindowID);
    EXPECT_TRUE(holdFocus(*main, [&] { return menuItemEnabled(*main, QStringLiteral("toggle-playback")); }));
    delete field;
}

// Where a window opens: where it was left while that is on a screen, else
// over the main window, always inside a screen and never larger than it.
TEST(AppWindows, AWindowOpensOnAScreenBesideTheMainWindow)
{
    const QList<QRect> screens {{0, 32, 1280, 688}, {1280, 0, 1920, 1080}};
    const QSize size(1120, 760);
    struct Case {
        const char *name;
        std::optional<QRect> saved;
        std::optional<QRect> near;
        QRect expected;
    };
    const QList<Case> cases {
        {"nothing known: centred on the first screen, cut to it", {}, {}, {80, 32, 1120, 688}},
        {"beside the main window on the second screen", {}, QRect(1500, 100, 1000, 700), {1440, 70, 1120, 760}},
        {"a main window mostly off every screen is ignored", {}, QRect(-5000, 0, 900, 600), {80, 32, 1120, 688}},
        {"where it was left", QRect(1400, 200, 600, 400), QRect(1500, 100, 1000, 700), {1400, 200, 600, 400}},
        {"left half over an edge: pulled in", QRect(1000, 300, 470, 138), {}, {810, 300, 470, 138}},
        {"left on a screen that is gone", QRect(4000, 300, 470, 138), {}, {405, 307, 470, 138}},
    };
    for (const Case &c : cases) {
        const QSize asked = c.saved ? c.saved->size() : size;
        EXPECT_EQ(placedFrame(asked, c.saved, c.near, screens), c.expected) << c.name;
    }
}

// The player windows open on the screen over the main window, and the
// frame a person gives a window is kept and given back.
TEST(AppWindows, PlayerWindowsOpenOverTheMainWindowAndComeBackWhereLeft)
{
    // Kept frames stay in this test's own settings.
    const test::ScopedTempHome home;
    test::ViewHarness harness;
    MacWindowRegistry &windows = harness.windows();
    QQuickWindow *main = windows.open(kMainWindowID);
    ASSERT_TRUE(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    const QRect screen = main->screen()->availableGeometry();
    main->setGeometry(QRect(screen.left() + 200, screen.top() + 100, 1000, 700));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->frameGeometry().left() >= screen.left() + 150; }, 5000));

    for (const QString &id : {kNowPlayingWindowID, kMiniPlayerWindowID}) {
        QQuickWindow *window = windows.open(id);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(screen.contains(window->geometry())) << id.toStdString();
        EXPECT_LT((window->geometry().center() - main->frameGeometry().center()).manhattanLength(), 80)
            << id.toStdString();
    }

    QQuickWindow *mini = windows.window(kMiniPlayerWindowID);
    const QPoint moved = screen.topLeft() + QPoint(120, 90);
    mini->setPosition(moved);
    const QString key = MacWindowRegistry::kWindowFrameKeyPrefix + kMiniPlayerWindowID;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto stored = WindowFrameKeeper::storedFrame(harness.defaults(), key);
            return stored && stored->topLeft() == moved;
        },
        5000));

    // Another window kept under that key opens there.
    QWindow probe;
    probe.resize(470, 138);
    WindowFrameKeeper keeper(probe, harness.defaults(), key);
    EXPECT_EQ(probe.geometry(), QRect(moved, QSize(470, 138)));
}

// The tray draws its own background and an XEmbed tray says nothing of its
// colour: the icon must stand out on a black panel and on a white one.
TEST(StatusItemPicture, ShowsOnDarkAndLightTrays)
{
    for (int size : {16, 22, 32}) {
        const QImage picture = statusItemPixmap(QStringLiteral("music.note"), size).toImage();
        for (const QColor background : {QColor(Qt::black), QColor(Qt::white), QColor(128, 128, 128)}) {
            QImage composed(picture.size(), QImage::Format_RGB32);
            composed.fill(background);
            QPainter(&composed).drawImage(0, 0, picture);
            int standingOut = 0;
            for (int y = 0; y < composed.height(); ++y) {
                for (int x = 0; x < composed.width(); ++x) {
                    if (qAbs(qGray(composed.pixel(x, y)) - qGray(background.rgb())) > 96)
                        ++standingOut;
                }
            }
            EXPECT_GT(standingOut, size * size / 12) << size << " px on " << background.name().toStdString();
        }
    }
}
