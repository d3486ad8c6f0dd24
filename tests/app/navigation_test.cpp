/*
 * Checks how outside input and window state turn into actions in the app. Launch arguments are
 * parsed into a link, an intent or a plain activation; an intent runs by name over the library and
 * player and posts a destination, which stays pending until it is acknowledged by its id. Menu
 * items reach the callbacks that the focused window has published, and the toolbar controller
 * follows one window in and out of full screen. Tests with real windows wait for the event loop,
 * because focus and state changes arrive later than the calls that ask for them.
 */
#include "tests/library/library_fixtures.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_home.h"
#include "velmo/app/mac_app_bus.h"
#include "velmo/app/mac_fullscreen_toolbar_controller.h"
#include "velmo/app/mac_intents.h"
#include "velmo/app/mac_menu_commands.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/navigation/mac_navigation_requests.h"

#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace velmo;
using Kind = MacNavigationDestination::Kind;

namespace {

// The album is fixed and the last field empty, so two results differ only in the id and name
// passed in.
MacNavigationDestination artist(const QUuid &id, const QString &name)
{
    return MacNavigationDestination::appleMusicArtist({id, name, QStringLiteral("Blue Hour"), std::nullopt});
}

// For the tests that open a library store or a container; those on plain values use TEST.
class AppHomeTest : public test::TempHomeTest { };

} // namespace

// Posting, writing and acknowledging: who hears of it and what stays pending.
TEST(NavigationRequests, PostsReplaceAndOnlyTheirOwnAcknowledgementClears)
{
    MacNavigationRequests requests;
    QSignalSpy changes(&requests, &MacNavigationRequests::pendingChanged);

    // Two posts of one destination: two requests, two notifications.
    requests.post(Kind::search);
    // A copy, since the next post replaces what pending() returns.
    const MacNavigationRequests::Request first = *requests.pending();
    requests.post(Kind::search);
    const MacNavigationRequests::Request second = *requests.pending();
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);
    EXPECT_EQ(changes.count(), 2);

    // An equal value: stored silently.
    requests.setPending(second);
    // Equality includes the id, so only a write of this very request is silent; a new post of the
    // same destination gets a new id and is announced.
    EXPECT_EQ(changes.count(), 2);

    // The replaced request's id does not clear the newer one.
    requests.acknowledge(first.id);
    // A reader that finishes late with the first request must not swallow the second, which nobody
    // has handled yet.
    ASSERT_TRUE(requests.pending());
    EXPECT_EQ(requests.pending()->id, second.id);
    EXPECT_EQ(changes.count(), 2);

    requests.acknowledge(second.id);
    EXPECT_FALSE(requests.pending());
    EXPECT_EQ(changes.count(), 3);
    // Nothing is pending any more, so neither a repeated acknowledgement nor writing an empty
    // value notifies.
    requests.acknowledge(second.id);
    requests.setPending(std::nullopt);
    EXPECT_EQ(changes.count(), 3);

    // Same artist id, other name: another destination.
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(artist(id, QStringLiteral("Night Owls")), artist(id, QStringLiteral("Night Owls")));
    // The names differ only in the case of one letter, so they are compared exactly.
    EXPECT_NE(artist(id, QStringLiteral("Night Owls")), artist(id, QStringLiteral("Night owls")));
    EXPECT_NE(MacNavigationDestination::of(Kind::shelf), MacNavigationDestination::of(Kind::search));
}

// The intents over a container: shuffling an empty library fails and touches
// nothing; with a track it plays and asks for the now-playing window; the
// others post their destination. Each shows the main window.
TEST_F(AppHomeTest, IntentsRunOverTheContainersLibraryPlayerAndRequests)
{
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    MacNavigationRequests &requests = services.navigationRequests();
    int shown = 0;
    MacIntents intents(services.library(), services.player(), requests, [&shown] { ++shown; });

    // run returns an error, or no value on success. The window is shown on this failure too, as
    // the count of 1 below says.
    EXPECT_EQ(intents.run(MacIntents::kShuffleLibrary), MacIntentError::emptyLibrary());
    EXPECT_EQ(MacIntentError::emptyLibrary().text, QStringLiteral("Your Velmo library is empty. Add music first."));
    EXPECT_FALSE(requests.pending());
    EXPECT_FALSE(services.player().currentTrack());
    EXPECT_EQ(shown, 1);

    const MacTrack track = test::makeTrack(1);
    // With a single track the shuffle has one possible result, so the current track can be checked
    // exactly.
    services.library().setTracks({track});
    EXPECT_EQ(intents.run(MacIntents::kShuffleLibrary), std::nullopt);
    ASSERT_TRUE(requests.pending());
    EXPECT_EQ(requests.pending()->destination, MacNavigationDestination::of(Kind::nowPlaying));
    ASSERT_TRUE(services.player().currentTrack());
    EXPECT_EQ(services.player().currentTrack()->libraryID, track.libraryID);

    const std::pair<QString, Kind> posting[] = {{MacIntents::kSearchLibrary, Kind::search},
        {MacIntents::kAddMusic, Kind::addMusic}, {MacIntents::kReceiveMusic, Kind::receiveMusic}};
    // None of these requests is acknowledged; each post replaces the one before it.
    for (const auto &[name, kind] : posting) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(intents.run(name), std::nullopt);
        ASSERT_TRUE(requests.pending());
        EXPECT_EQ(requests.pending()->destination, MacNavigationDestination::of(kind));
    }
    // One failed shuffle, one successful shuffle and three posted destinations.
    EXPECT_EQ(shown, 5);
    EXPECT_TRUE(intents.run(QStringLiteral("CreateAIMix")).has_value());
}

TEST(LaunchArguments, ALinkOrAnIntentOrNothing)
{
    using L = LaunchRequest;
    // No argument at all means activate. A link is kept as typed, with its percent encoding. A
    // prompt is accepted once, on either side of the intent, and only with CreateAIMix. Unknown
    // intents, file paths and a second link are refused.
    const std::pair<QStringList, std::optional<LaunchRequest>> cases[] = {
        {{}, L {L::Kind::activate, {}}},
        {{QStringLiteral("velmox://Search/%C3%A4")}, L {L::Kind::openURL, QStringLiteral("velmox://Search/%C3%A4")}},
        {{QStringLiteral("--intent=ShuffleLibrary")}, L {L::Kind::intent, QStringLiteral("ShuffleLibrary")}},
        {{QStringLiteral("--intent=ReceiveMusic")}, L {L::Kind::intent, QStringLiteral("ReceiveMusic")}},
        {{QStringLiteral("--intent=Shutdown")}, std::nullopt},
        {{QStringLiteral("--intent=CreateAIMix")}, L {L::Kind::intent, QStringLiteral("CreateAIMix")}},
        {{QStringLiteral("--intent=CreateAIMix"), QStringLiteral("--prompt=late night")},
            L {L::Kind::intent, QStringLiteral("CreateAIMix"), QStringLiteral("late night")}},
        {{QStringLiteral("--prompt="), QStringLiteral("--intent=CreateAIMix")},
            L {L::Kind::intent, QStringLiteral("CreateAIMix"), QString()}},
        {{QStringLiteral("--intent=ShuffleLibrary"), QStringLiteral("--prompt=late night")}, std::nullopt},
        {{QStringLiteral("--prompt=late night")}, std::nullopt},
        {{QStringLiteral("--intent=CreateAIMix"), QStringLiteral("--prompt=a"), QStringLiteral("--prompt=b")},
            std::nullopt},
        {{QStringLiteral("/etc/passwd")}, std::nullopt},
        {{QStringLiteral("velmox://a"), QStringLiteral("velmox://b")}, std::nullopt},
    };
    for (const auto &[arguments, expected] : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const auto parsed = parseLaunchArguments(arguments);
        if (expected) {
            // Has to be fatal, because std::get throws when the variant holds the other type.
            ASSERT_TRUE(std::holds_alternative<LaunchRequest>(parsed));
            EXPECT_EQ(std::get<LaunchRequest>(parsed), *expected);
        } else {
            // A refusal comes back as a string in place of a request.
            EXPECT_TRUE(std::holds_alternative<QString>(parsed));
        }
    }
}

// Every sequence has one owner, none is one the desktop takes, and the
// Navigate items follow the sections' case order.
TEST(MenuCommands, EachSequenceHasOneOwnerAndTheDesktopsKeysAreLeftAlone)
{
    // Keyed by the parsed sequence rather than its text, so two spellings such as Ctrl+Shift+R and
    // Shift+Ctrl+R would count as the same keys.
    QHash<QKeySequence, QString> owners;
    QStringList navigate;
    for (const MacMenuItem &item : MacMenuCommands::items()) {
        // Collected before items without a shortcut are skipped, so a Navigate item that lost its
        // keys would still show up in the comparison.
        if (item.menu == QLatin1String("Navigate"))
            navigate << item.title + QLatin1Char(' ') + item.shortcut;
        if (item.shortcut.isEmpty())
            continue;
        // The portable form reads the same names whatever the platform or language.
        const QKeySequence sequence(item.shortcut, QKeySequence::PortableText);
        ASSERT_FALSE(sequence.isEmpty()) << item.shortcut.toStdString();
        // Has to come before the insert, which would overwrite the first owner and hide the clash.
        EXPECT_FALSE(owners.contains(sequence))
            << item.title.toStdString() << " and " << owners.value(sequence).toStdString();
        owners.insert(sequence, item.title);
    }
    // Many Linux desktops open a terminal with Ctrl+Alt+T, and input methods use Ctrl+Shift+U to
    // enter Unicode characters.
    EXPECT_FALSE(owners.contains(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T)));
    EXPECT_FALSE(owners.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)));
    EXPECT_EQ(navigate,
        QStringList({"Shelf Ctrl+1", "Hub Ctrl+2", "Albums Ctrl+3", "Artists Ctrl+4", "Songs Ctrl+5",
            "Playlists Ctrl+6", "Favorites Ctrl+7"}));
    EXPECT_EQ(
        owners.value(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)), QStringLiteral("Receive on This Computer…"));
    EXPECT_EQ(owners.value(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)), QStringLiteral("Show Up Next"));
}

// Enabling: only offered callbacks of the focused window; "Check for
// Updates…" always; "Import Music…" not while the library imports.
TEST_F(AppHomeTest, MenuItemsActOnlyOnTheFocusedWindowsOfferedCallbacks)
{
    MacLibrary library(std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath()));
    MacMenuCommands commands(&library);
    QWindow main;
    QWindow other;
    QStringList called;
    MacCommandActions actions;
    // Only three callbacks are filled in. The playlist ones stay empty, which is why their items
    // are disabled although the window has focus.
    actions.navigate = [&](MacLibrarySection section) { called << rawValue(section); };
    actions.importMusic = [&] { called << QStringLiteral("import"); };
    actions.togglePlayback = [&] { called << QStringLiteral("toggle"); };
    commands.publish(&main, actions);
    int updateChecks = 0;
    // Set on the commands and not on a window's actions, so it works whichever window has focus.
    commands.checkForUpdates = [&] { ++updateChecks; };

    main.show();
    main.requestActivate();
    // Activation comes from the window system, so the item becomes enabled some time after the
    // request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands.isEnabled(QStringLiteral("toggle-playback")); }));
    EXPECT_FALSE(commands.isEnabled(QStringLiteral("export-playlist")));
    EXPECT_FALSE(commands.isEnabled(QStringLiteral("new-playlist")));
    commands.trigger(QStringLiteral("navigate-Playlists"));
    // Triggering a disabled item is ignored: this call leaves no entry in the list.
    commands.trigger(QStringLiteral("new-playlist"));
    library.setIsImporting(true);
    EXPECT_FALSE(commands.isEnabled(QStringLiteral("import-music")));
    // Dropped because an import is running. The same trigger after the flag is cleared goes
    // through, which gives a single "import".
    commands.trigger(QStringLiteral("import-music"));
    library.setIsImporting(false);
    commands.trigger(QStringLiteral("import-music"));

    other.show();
    // This window has published nothing, so taking the focus disables the playback item.
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.isEnabled(QStringLiteral("toggle-playback")); }));
    commands.trigger(QStringLiteral("toggle-playback"));
    commands.trigger(MacMenuCommands::kCheckForUpdates);
    EXPECT_TRUE(commands.isEnabled(MacMenuCommands::kCheckForUpdates));
    // Five triggers went to window actions; new-playlist, the first import and the toggle without
    // focus were dropped.
    EXPECT_EQ(called, QStringList({"Playlists", "import"}));
    EXPECT_EQ(updateChecks, 1);
}

namespace {

// A window with a toolbar object, as the main window has.
struct ToolbarWindow {
    QWindow window;
    // A plain object with a dynamic "visible" property is enough, as the controller reaches the
    // toolbar through the window's "toolbar" property.
    QObject toolbar;

    explicit ToolbarWindow(bool visible)
    {
        toolbar.setProperty("visible", visible);
        window.setProperty("toolbar", QVariant::fromValue(&toolbar));
    }
    bool visible() const { return toolbar.property("visible").toBool(); }
    void setFullScreen(bool on) { window.setWindowStates(on ? Qt::WindowFullScreen : Qt::WindowNoState); }
};

} // namespace

TEST(FullscreenToolbar, HidesInFullScreenAndRestoresWhatItFound)
{
    {
        SCOPED_TRACE("enter, leave, dismantle in full screen");
        ToolbarWindow w(true);
        w.window.show();
        MacFullscreenToolbarController controller;
        controller.attach(&w.window);
        EXPECT_EQ(controller.observerCount(), 1);
        w.setFullScreen(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.visible(); }));
        w.setFullScreen(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.visible(); }));
        w.setFullScreen(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.visible(); }));
        controller.detach();
        // Detaching shows the toolbar before it returns, with no wait, although the window is
        // still in full screen.
        EXPECT_TRUE(w.visible());
        EXPECT_EQ(controller.observerCount(), 0);
    }
    {
        SCOPED_TRACE("hidden before attach stays hidden");
        ToolbarWindow w(false);
        w.window.show();
        MacFullscreenToolbarController controller;
        controller.attach(&w.window);
        w.setFullScreen(true);
        // Fixed waits, because the toolbar is hidden throughout and there is no change to wait
        // for.
        QTest::qWait(50);
        w.setFullScreen(false);
        QTest::qWait(50);
        EXPECT_FALSE(w.visible());
    }
    {
        SCOPED_TRACE("no window, the same window");
        ToolbarWindow w(true);
        MacFullscreenToolbarController controller;
        controller.attach(&w.window);
        // Hidden behind the controller's back, so the current state differs from the visible one
        // it remembered at attach.
        w.toolbar.setProperty("visible", false);
        // Attaching nothing is ignored: the window and the remembered state are both kept.
        controller.attach(nullptr);
        EXPECT_EQ(controller.window(), &w.window);
        EXPECT_TRUE(controller.restoredToolbarVisibility());
        // Attaching the same window again neither adds an observer nor remembers the current
        // hidden state in place of the first.
        controller.attach(&w.window);
        EXPECT_EQ(controller.observerCount(), 1);
        EXPECT_TRUE(controller.restoredToolbarVisibility());
        EXPECT_TRUE(w.visible()); // re-applied: not full screen
    }
    {
        SCOPED_TRACE("closed before the deferred hide");
        MacFullscreenToolbarController controller;
        auto w = std::make_unique<ToolbarWindow>(true);
        // Set before attaching, so the controller finds the window in full screen at once and
        // queues the hide.
        w->window.setWindowStates(Qt::WindowFullScreen);
        controller.attach(&w->window);
        // Destroys the window and its toolbar while the hide is still queued. The wait then lets
        // that step run, and it must not touch either of them.
        w.reset();
        QTest::qWait(20);
        EXPECT_EQ(controller.window(), nullptr);
    }
}
