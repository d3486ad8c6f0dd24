#include "tests/support/view_harness.h"
#include "velmo/app/mac_menu_commands.h"
#include "velmo/app/mac_window_registry.h"
#include "velmo/navigation/window_ids.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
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
    test::ViewHarness harness;
    MacWindowRegistry &windows = harness.windows();
    QQuickWindow *main = windows.open(kMainWindowID);
    ASSERT_TRUE(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("main")});
    EXPECT_EQ(main->title(), QStringLiteral("Velmo"));
    EXPECT_EQ(main->size(), QSize(1180, 760));
    EXPECT_EQ(main->minimumSize(), QSize(1120, 720));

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
    test::ViewHarness harness;
    MacWindowRegistry &windows = harness.windows();
    MacMenuCommands &commands = harness.menuCommands();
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
