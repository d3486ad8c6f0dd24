// The track details and album grouping windows, made by their controllers in
// the harness's engine on the private Xvfb over a real library: one window
// per track, raised when opened again and fresh after a close, its title
// kept; the seam's "Edit Library Info…"; a second grouping replacing the
// first; grouping by clicks; both opened from the track menu as the
// application wires it.
#include "tests/browse/menu_world.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "tests/tools/tool_world.h"
#include "velmo/browse/track_menu_model.h"
#include "velmo/library/album_derivation.h"
#include "velmo/tools/album_grouping_model.h"
#include "velmo/tools/mac_album_grouping_window_controller.h"
#include "velmo/tools/mac_track_details_window_controller.h"
#include "velmo/tools/mac_track_library_tools_window_controller.h"
#include "velmo/tools/track_details_model.h"
#include "velmo/tools/track_library_tools_model.h"
#include "velmo/tools/track_window_registry.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// In a static build nothing else refers to the QML module's plugin class, so the linker could drop
// it and the Velmo.Tools types would not be found when a window's page is loaded.
Q_IMPORT_QML_PLUGIN(Velmo_ToolsPlugin)

using namespace velmo;

namespace {

// Tests run against one tool world that shares the harness's library and engine. SetUp installs
// its services for the controllers to use, and TearDown closes the windows before taking the
// services away. The members outlive TearDown, so windows close while the engine and library are
// still there.
class ToolWindowsViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    // Must stay below harness: members are built in order of declaration, and this one takes the
    // harness's library by address.
    test::ToolWorld world {&harness.library()};

    void SetUp() override
    {
        world.services.engine = &harness.engine();
        world.services.appearance = [] { return ToolWindowAppearance {QColor(0x3d, 0x7b, 0xf5), false}; };
        // Installs the address, not a copy made here, so world.services has to stay in place until
        // TearDown installs null.
        ToolWindowServices::install(&world.services);
    }
    void TearDown() override
    {
        // Comes before the services are removed, so that a window left open by a test, even one
        // that failed halfway, closes with them still installed.
        ToolWindowController::closeAll();
        ToolWindowServices::install(nullptr);
    }

    // A missing item is recorded as a failure but does not stop the test, and null is returned.
    // Calling a method straight on the result therefore relies on the item being there; click()
    // checks it first.
    static QQuickItem *find(QQuickWindow *window, const QString &name)
    {
        QQuickItem *item = test::ViewHarness::findUnder(window->contentItem(), name);
        EXPECT_TRUE(item) << name.toStdString();
        return item;
    }
    // ASSERT_TRUE returns from this helper alone. After a null item the test fails but carries on
    // with its next line.
    static void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        test::ViewHarness::click(item);
    }
    // Takes a null window as not exposed; otherwise runs the event loop until the window is on
    // screen, for at most ten seconds.
    static bool exposed(QQuickWindow *window) { return window && QTest::qWaitForWindowExposed(window, 10000); }
};

} // namespace

TEST_F(ToolWindowsViewTest, OneDetailsWindowPerTrack)
{
    // With no lookup on offer and no credits stored, the credits section and caption stay hidden,
    // as checked further down.
    world.ai.available = false;
    world.import({test::taggedMp3("Shore", "Ava Lune", "Tides", "Ava Lune"),
        test::taggedMp3("Reef", "Ava Lune", "Tides", "Ava Lune", 2)});
    // A copy of the record as it is now. The rename below does not reach it, while its libraryID
    // goes on naming the same track in the registry.
    const MacTrack shore = world.titled("Shore");
    const auto details = TrackWindowRegistry::Kind::details;

    // A QPointer, because the controller is deleted some time after its window closes; the pointer
    // then turns null and the test can wait for that.
    QPointer<MacTrackDetailsWindowController> first = MacTrackDetailsWindowController::show(shore);
    ASSERT_TRUE(first && exposed(first->window()));
    EXPECT_EQ(first->window()->title(), "Shore \u2014 Details");
    EXPECT_EQ(first->window()->size(), QSize(620, 680));
    EXPECT_EQ(first->window()->minimumSize(), QSize(500, 520));
    EXPECT_TRUE(first->window()->flags() & Qt::WindowMinimizeButtonHint);
    // The file is read in the background. Waiting for its rows means the visibility checks below
    // look at a filled page, not one still reading.
    VELMO_TRY_COMPARE(first->model()->fileState(), TrackDetailsModel::FileState::Rows, 20000);
    // Hidden because services.editLibraryInfo has not been set yet; the end of this test sets it
    // and finds the button.
    EXPECT_FALSE(find(first->window(), "trackDetails.editLibraryInfo")->isVisible());
    EXPECT_FALSE(find(first->window(), "trackDetails.credits")->isVisible());
    EXPECT_FALSE(find(first->window(), "trackDetails.caption")->isVisible());

    // Again: the same window, shown again; another track gets its own.
    first->window()->hide();
    // Hiding is not closing: the controller is still registered, so show() finds it and must make
    // its window visible again.
    EXPECT_EQ(MacTrackDetailsWindowController::show(shore), first);
    EXPECT_TRUE(first->window()->isVisible());
    QPointer<MacTrackDetailsWindowController> reef = MacTrackDetailsWindowController::show(world.titled("Reef"));
    ASSERT_TRUE(reef && reef != first);
    // Both tracks are on the album Tides, yet each has its own entry, since the key is the track's
    // libraryID.
    EXPECT_EQ(TrackWindowRegistry::shared().count(details), 2);

    // A save elsewhere keeps the title; a close frees the controller later,
    // and opening again makes a fresh window.
    ASSERT_TRUE(world.library.applyMetadataOverride(shore.libraryID, "Renamed", "Ava Lune", "Tides", {}, {}));
    EXPECT_EQ(first->window()->title(), "Shore \u2014 Details");
    first->window()->close();
    // The entry goes at once on close, while the controller itself may live on until the event
    // loop runs. That gap is why show() can make a new window without waiting for the old one to
    // be freed.
    EXPECT_EQ(TrackWindowRegistry::shared().find(details, shore.libraryID), nullptr);
    VELMO_TRY_VERIFY(first.isNull(), 5000);
    // titled() compares descriptor.title, which the override leaves alone, so "Shore" still finds
    // the record. That record now carries the override, and the new window is titled "Renamed".
    const auto record = [&] { return world.titled("Shore"); };
    QPointer<MacTrackDetailsWindowController> again = MacTrackDetailsWindowController::show(record());
    ASSERT_TRUE(again && exposed(again->window()));
    EXPECT_EQ(again->window()->title(), "Renamed \u2014 Details");

    // With the library pages' "Edit Library Info…" set, the button opens
    // that track's window.
    QStringList opened;
    world.services.editLibraryInfo = [&](const MacTrack &track) { opened << track.libraryID; };
    // Closed first because show() would otherwise hand back the window that was made without the
    // callback.
    again->window()->close();
    again = MacTrackDetailsWindowController::show(record());
    ASSERT_TRUE(again && exposed(again->window()));
    QQuickItem *edit = find(again->window(), "trackDetails.editLibraryInfo");
    ASSERT_TRUE(edit && edit->isVisible());
    click(edit);
    EXPECT_EQ(opened, QStringList {shore.libraryID});
}

TEST_F(ToolWindowsViewTest, GroupingWindowIsReplacedAndGroupsByClicks)
{
    // One and Two share the album title Mix but have different album artists, which is the split
    // that grouping mends. Solo is on another album.
    world.import({test::taggedMp3("One", "A", "Mix", "A", 1), test::taggedMp3("Two", "B", "Mix", "B", 2),
        test::taggedMp3("Solo", "S", "Alone", "S", 1)});

    QPointer<MacAlbumGroupingWindowController> alone
        = MacAlbumGroupingWindowController::show({world.titled("Solo")}, world.library);
    ASSERT_TRUE(alone && exposed(alone->window()));
    EXPECT_EQ(alone->window()->title(), "Group Album Tracks");
    EXPECT_EQ(alone->window()->size(), QSize(640, 650));
    EXPECT_FALSE(alone->window()->flags() & Qt::WindowMinimizeButtonHint);

    // From a second album: the first window closes, the slot holds the new one.
    QPointer<MacAlbumGroupingWindowController> mix
        = MacAlbumGroupingWindowController::show({world.titled("One")}, world.library);
    ASSERT_TRUE(mix && exposed(mix->window()));
    EXPECT_EQ(MacAlbumGroupingWindowController::current(), mix);
    VELMO_TRY_VERIFY(alone.isNull(), 5000);
    // Asked again once the old controller is gone: its late deletion must not empty the slot that
    // now belongs to the new window.
    EXPECT_EQ(MacAlbumGroupingWindowController::current(), mix);

    QQuickWindow *window = mix->window();
    EXPECT_TRUE(find(window, "albumGrouping.fixedAlbumArtist")->isVisible());
    EXPECT_FALSE(find(window, "albumGrouping.status")->isVisible());
    click(find(window, "albumGrouping.selectAll"));
    // The window was opened with One alone, yet it also lists Two from the same album, hence two
    // of two. Solo is not among them.
    EXPECT_EQ(mix->model()->countText(), "2 of 2 tracks selected");
    click(find(window, "albumGrouping.save"));
    EXPECT_EQ(mix->model()->message(), AlbumGroupingModel::kGrouped);
    EXPECT_TRUE(find(window, "albumGrouping.status")->isVisible());
    // Looks the track up afresh, since a record copied before the save would still give B.
    EXPECT_EQ(AlbumDerivation::effectiveAlbumArtist(world.titled("Two")), "Various Artists");
    // Unchecking a row by a click.
    click(find(window, "albumGrouping.track." + world.titled("Two").libraryID));
    // Saving left both rows checked, so one click takes the count from two to one.
    EXPECT_EQ(mix->model()->countText(), "1 of 2 tracks selected");

    mix->window()->close();
    EXPECT_EQ(MacAlbumGroupingWindowController::current(), nullptr);
}

// The track menu's items, wired as the application wires them: "Track
// Details…" twice gives one window, a fresh one after a close; "Group Album
// Tracks…" takes the selection.
TEST_F(ToolWindowsViewTest, FromTheTrackMenu)
{
    test::MenuWorld menus(home.filePath("menus"));
    // Built over the menus' library, so the records the menu hands out and those the windows look
    // up are the same.
    test::ToolWorld tools(&menus.library);
    tools.services.engine = &harness.engine();
    // Takes the place of the services SetUp installed. These belong to the test body, which ends
    // before TearDown, so the windows have to be closed at the end of the body.
    ToolWindowServices::install(&tools.services);
    // A reference into menus.services: the callbacks set through it are in place before the menu
    // model is built from those services.
    ContextMenuActions &later = menus.services.actions;
    later.showTrackDetails = [](const MacTrack &track) { MacTrackDetailsWindowController::show(track); };
    later.editLibraryInfo = [](const MacTrack &track) { MacTrackLibraryToolsWindowController::show(track); };
    later.openAlbumGrouping
        = [&menus](const QList<MacTrack> &tracks) { MacAlbumGroupingWindowController::show(tracks, menus.library); };
    ASSERT_TRUE(menus.import({test::taggedMp3("One", "A", "Mix", "A", 1), test::taggedMp3("Two", "B", "Mix", "B", 2),
        test::taggedMp3("Solo", "S", "Alone", "S", 1)}));
    const MacTrack one = tools.titled("One");
    TrackMenuModel menu(menus.services);
    // Works as a user would: opens the menu for the track and selection, finds the row by its id
    // and triggers it. Rows are looked up each time, so the order of the entries does not matter.
    // Reaching the end means no entry had the id, which fails the test without stopping it.
    const auto choose = [&menu](const MacTrack &track, const QSet<QString> &selected, const QString &id) {
        menu.open(track, selected);
        const auto &entries = menu.entries();
        for (int row = 0; row < entries.size(); ++row) {
            if (entries[row].id == id) {
                menu.trigger(row);
                return;
            }
        }
        ADD_FAILURE() << "no entry " << id.toStdString();
    };

    choose(one, {}, "trackDetails");
    auto *first = TrackWindowRegistry::shared().find(TrackWindowRegistry::Kind::details, one.libraryID);
    ASSERT_TRUE(first && exposed(first->window()));
    choose(one, {}, "trackDetails");
    EXPECT_EQ(TrackWindowRegistry::shared().find(TrackWindowRegistry::Kind::details, one.libraryID), first);
    EXPECT_EQ(TrackWindowRegistry::shared().count(TrackWindowRegistry::Kind::details), 1);
    // Watches the deletion; the raw pointer first must not be used once the window is closed.
    QPointer<ToolWindowController> closing = first;
    first->window()->close();
    VELMO_TRY_VERIFY(closing.isNull(), 5000);
    choose(one, {}, "trackDetails");
    auto *fresh = TrackWindowRegistry::shared().find(TrackWindowRegistry::Kind::details, one.libraryID);
    ASSERT_TRUE(fresh && exposed(fresh->window()));

    // "Edit Library Info…" twice: one window, raised.
    choose(one, {}, "editLibraryInfo");
    // The details window of the same track is still open. The kind is part of the key, so the two
    // do not take each other's place.
    auto *info = TrackWindowRegistry::shared().find(TrackWindowRegistry::Kind::libraryInfo, one.libraryID);
    ASSERT_TRUE(info && exposed(info->window()));
    EXPECT_EQ(info->window()->title(), "One \u2014 Library Info");
    choose(one, {}, "editLibraryInfo");
    EXPECT_EQ(TrackWindowRegistry::shared().find(TrackWindowRegistry::Kind::libraryInfo, one.libraryID), info);
    EXPECT_EQ(TrackWindowRegistry::shared().count(TrackWindowRegistry::Kind::libraryInfo), 1);

    // One and Solo are selected. The window adds Two, the unselected track from One's album, which
    // makes two of three.
    choose(one, {one.libraryID, tools.titled("Solo").libraryID}, "groupAlbumTracks");
    MacAlbumGroupingWindowController *grouping = MacAlbumGroupingWindowController::current();
    ASSERT_TRUE(grouping && exposed(grouping->window()));
    EXPECT_EQ(grouping->model()->countText(), "2 of 3 tracks selected");
    // Before the menus' library goes.
    ToolWindowController::closeAll();
}

// Every control of both windows has an accessible name.
TEST_F(ToolWindowsViewTest, EveryControlIsNamed)
{
    // An empty callback is enough to make the details page show its edit button, so that the
    // button is covered by the check too.
    world.services.editLibraryInfo = [](const MacTrack &) {};
    world.import({test::taggedMp3("One", "A", "Mix", "A", 1), test::taggedMp3("Two", "B", "Mix", "B", 2)});
    // Parent of both models. It is declared first and freed at the end of the body, so each model
    // outlives the window that shows it.
    QObject owner;
    auto *grouping = new AlbumGroupingModel({world.titled("One")}, world.library, &owner);
    // Set before the page loads, so the controls are checked as they stand with this option off.
    grouping->setCompilationAlbum(false);
    ASSERT_TRUE(harness.loadUrl(
        QUrl("qrc:/qt/qml/Velmo/Tools/MacAlbumGroupingWindow.qml"), {{"model", QVariant::fromValue(grouping)}}, true));
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
    // Frees the window but not its model, and clears the way for the next page.
    delete harness.window();

    auto *details = new TrackDetailsModel(world.titled("Two"), world.services, &owner);
    ASSERT_TRUE(harness.loadUrl(
        QUrl("qrc:/qt/qml/Velmo/Tools/MacTrackDetailsWindow.qml"), {{"model", QVariant::fromValue(details)}}, true));
    // The names are checked once the file rows are there, not while the page is still reading.
    VELMO_TRY_COMPARE(details->fileState(), TrackDetailsModel::FileState::Rows, 20000);
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
    delete harness.window();
}

// One library info window per track: opening it again only raises it; the
// title stays after a save; its "Group Album Tracks…" opens the grouping
// window for that track; a close gives a fresh window; every control named.
TEST_F(ToolWindowsViewTest, OneLibraryInfoWindowPerTrack)
{
    world.import({test::taggedMp3("Shore", "Ava Lune", "Tides", "Ava Lune")});
    const MacTrack shore = world.titled("Shore");
    const auto kind = TrackWindowRegistry::Kind::libraryInfo;

    QPointer<MacTrackLibraryToolsWindowController> first = MacTrackLibraryToolsWindowController::show(shore);
    ASSERT_TRUE(first && exposed(first->window()));
    EXPECT_EQ(first->window()->title(), "Shore \u2014 Library Info");
    EXPECT_EQ(first->window()->size(), QSize(720, 760));
    EXPECT_EQ(first->window()->minimumSize(), QSize(560, 560));
    // An edit not yet saved. If the second show() rebuilt the window or its model, this text would
    // be lost.
    first->model()->setTitle("Renamed");
    EXPECT_EQ(MacTrackLibraryToolsWindowController::show(shore), first);
    EXPECT_EQ(first->model()->title(), "Renamed") << "raised with its content unchanged";
    EXPECT_EQ(TrackWindowRegistry::shared().count(kind), 1);

    first->model()->save();
    EXPECT_EQ(first->model()->message(), TrackLibraryToolsModel::kSaved);
    // The title was taken when the window was made, so it differs here from the title just saved.
    EXPECT_EQ(first->window()->title(), "Shore \u2014 Library Info");
    EXPECT_TRUE(find(first->window(), "libraryInfo.restore")->isVisible());

    click(find(first->window(), "libraryInfo.group"));
    MacAlbumGroupingWindowController *grouping = MacAlbumGroupingWindowController::current();
    ASSERT_TRUE(grouping && exposed(grouping->window()));
    EXPECT_TRUE(first->window()->isVisible());

    first->window()->close();
    VELMO_TRY_VERIFY(first.isNull(), 5000);
    // Passes the record copied before the save; the track is matched by its libraryID, which has
    // not changed.
    QPointer<MacTrackLibraryToolsWindowController> again = MacTrackLibraryToolsWindowController::show(shore);
    ASSERT_TRUE(again && exposed(again->window()));
    // The saved message belongs to the model, and a new controller comes with a new one, so it
    // starts out blank.
    EXPECT_EQ(again->model()->message(), QString()) << "fresh state";
    // The grouping window is still open too, as closing the library info window did not close it.
    // Both go before the page is loaded by itself below.
    ToolWindowController::closeAll();

    QObject owner;
    auto *info = new TrackLibraryToolsModel(shore, world.services, &owner);
    ASSERT_TRUE(harness.loadUrl(
        QUrl("qrc:/qt/qml/Velmo/Tools/MacTrackLibraryToolsWindow.qml"), {{"model", QVariant::fromValue(info)}}, true));
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
    delete harness.window();
}
