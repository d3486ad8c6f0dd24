// The main window on the private Xvfb: its views over the real model, a real
// library of generated files and the real player on an offline output.
#include "platform/user_defaults.h"
#include "tests/library/import_fixtures.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/view_harness.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_file_panels.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using Section = MacLibrarySection;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// Depth-first search that tests an item before its children, so the first match from the top wins
// when a name occurs more than once. It walks childItems(), the visual tree, and so finds items by
// where they are shown, not by which QObject owns them. A null root gives null.
QQuickItem *findIn(QQuickItem *item, const QString &objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findIn(child, objectName))
            return found;
    }
    return nullptr;
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// Counts the import panels the window asks for.
class CountingPanels : public MainWindowFilePanels {
public:
    // Counting stands in for a panel, so a test can click the import button and go on without a
    // dialog to answer.
    void presentMusicImportPanel() override { ++imports; }
    int imports = 0;
};

} // namespace

// Shared set-up of the window tests. A test calls open() first, since that is what creates the
// fixture; model() and each use of fixture before it would dereference a null pointer. After that
// the test drives the window through the harness or changes the model directly, and reads the
// outcome back from items looked up by object name.
class MainWindowViewTest : public test::TempHomeTest {
protected:
    // Declared first and so destroyed last: the fixture is built on the harness's library,
    // defaults and artwork cache.
    test::ViewHarness harness;
    // The fixture is given this object's address, so it has to be declared before the fixture and
    // outlive it.
    CountingPanels panels;
    std::unique_ptr<test::MainWindowFixture> fixture;

    void TearDown() override
    {
        // The window goes before the views it shows.
        delete harness.window();
        // The window got the fixture's view as its "view" property, so its bindings must be gone
        // before the view is destroyed.
        fixture.reset();
    }

    // Valid only after open().
    MainWindowModel &model() { return fixture->model(); }

    // The window over a library of nine songs in three albums, one a
    // favourite, or over an empty one.
    QQuickWindow *open(bool withMusic = true, QSize size = {1180, 760})
    {
        // The import comes before the fixture is built, so the model starts on a filled library.
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a pointer.
        if (withMusic) {
            EXPECT_TRUE(harness.importFixtureLibrary());
            // This one toggle is the favourite the sidebar later counts as 1.
            harness.library().toggleFavorite(harness.library().tracks().first());
        }
        // The model gets the harness's own library and defaults, so a test that imports files or
        // writes a default through the harness changes what the window shows.
        fixture = std::make_unique<test::MainWindowFixture>(
            harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache(), &panels});
        // The view is handed over as an initial property of the window. Tests wrap the returned
        // pointer in ASSERT_TRUE, so a window that did not load ends the test before anything is
        // looked up in it.
        return harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, size);
    }

    // The item of that name anywhere in the window, the overlay layer too;
    // none is no failure.
    QQuickItem *item(const QString &objectName)
    {
        // Looks the item up afresh on each call, since pages and toolbar rows come and go as the
        // test navigates.
        QQuickWindow *window = harness.window();
        return window ? findIn(window->contentItem(), objectName) : nullptr;
    }

    // Popups are no items: the window holds them by name.
    bool shows(const QString &objectName)
    {
        // A missing object counts as not shown, and so does one that is visible but fully
        // transparent. Only the object's own opacity is read: an item at opacity 1 inside a parent
        // faded to 0 still counts as shown.
        QObject *found = harness.findObjectIfAny(objectName);
        return found && found->property("visible").toBool() && found->property("opacity").toDouble() > 0;
    }

    // What a layer of the page's backdrop shows: "albumBackdrop",
    // "playlistBackdrop", or "" for nothing (the window's vinyl field).
    QString backdropLayer(const QString &layer)
    {
        // Each layer is a loader, and what it shows is the object name of its loaded item. A
        // missing loader and an empty one both give an empty string.
        QQuickItem *loader = item(QStringLiteral("detailBackdrop.") + layer);
        QQuickItem *shown = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        return shown ? shown->objectName() : QString();
    }

    // Null while the front layer is empty. The tests dereference the result directly, so they
    // navigate to an album or playlist page first.
    QQuickItem *frontBackdrop()
    {
        QQuickItem *loader = item(QStringLiteral("detailBackdrop.front"));
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

    // Where the toolbar row sits: "pageHeader.accessory" or "windowToolbar.slot".
    QString controlsPlace()
    {
        // There is one toolbar row that changes its visual parent, so the parent's name tells
        // which of the two places holds it now. An empty string means no row or no parent.
        QQuickItem *row = item(QStringLiteral("toolbarRow"));
        return row && row->parentItem() ? row->parentItem()->objectName() : QString();
    }

    // Collects every row marked current instead of stopping at the first, so a comparison with a
    // one-element list also catches two rows marked at once. The result follows the order of the
    // names below, not the order on screen.
    QStringList selectedSidebarRows()
    {
        QStringList selected;
        for (const QString name : {"sidebar.Shelf", "sidebar.Albums", "sidebar.Artists", "sidebar.Songs",
                 "sidebar.Playlists", "sidebar.Favorites", "sidebar.Hub", "device.connections", "device.sendToPhone",
                 "device.receive", "mac.sidebar.settings"}) {
            if (QQuickItem *row = item(name); row && row->property("current").toBool())
                selected << name;
        }
        return selected;
    }

    // Runs the event loop for 50 ms so that queued work and bindings catch up. It waits for no
    // condition; changes that may take longer, such as fades and image loads, use the VELMO_TRY
    // macros with their own time limits.
    void settle() { QTest::qWait(50); }
};

TEST_F(MainWindowViewTest, TheSidebarListsSectionsCountsAndDevices)
{
    ASSERT_TRUE(open());
    QStringList rows;
    for (const char *section : {"Shelf", "Albums", "Artists", "Songs", "Playlists", "Favorites", "Hub"}) {
        // A row's object name ends in the text it shows, which lets the order check below turn the
        // collected texts back into names. A row that is missing is left out of the list, and the
        // full comparison then fails.
        QQuickItem *row = item(QStringLiteral("sidebar.") + QLatin1String(section));
        EXPECT_TRUE(row && row->isVisible()) << section;
        if (row)
            rows << textOf(row);
    }
    // Listed in that order, top to bottom.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        // Scene coordinates make the rows comparable even when they sit in different parents.
        EXPECT_LT(item(QStringLiteral("sidebar.") + rows[i - 1])->mapToScene({}).y(),
            item(QStringLiteral("sidebar.") + rows[i])->mapToScene({}).y());
    }
    EXPECT_EQ(rows, (QStringList {"Shelf", "Albums", "Artists", "Songs", "Playlists", "Favorites", "Hub"}));
    EXPECT_EQ(selectedSidebarRows(), QStringList {"sidebar.Shelf"});

    // Read from the store, so the test does not depend on how many playlists a new home starts
    // with.
    const QString playlists = QString::number(fixture->playlists().playlists().size());
    // Fixed order: songs, albums, playlists, favourites. The values 9, 3 and 1 come from the
    // library that open() imports and the one song it marks.
    const auto counts = [this] {
        QStringList texts;
        for (const char *label : {"Songs", "Albums", "Playlists", "Favorites"})
            texts << textOf(item(QStringLiteral("count.%1.value").arg(QLatin1String(label))));
        return texts;
    };
    EXPECT_EQ(counts(), (QStringList {"9", "3", playlists, "1"}));
    harness.click(QStringLiteral("toolbar.searchField"));
    harness.type(QStringLiteral("Blue"));
    EXPECT_EQ(model().search(), QStringLiteral("Blue"));
    // The search for "Blue" has reached the model, yet the numbers stay: they count the library,
    // not the matches.
    EXPECT_EQ(counts(), (QStringList {"9", "3", playlists, "1"}));

    EXPECT_EQ(
        textOf(item(QStringLiteral("device.connections.subtitle"))), fixture->player().audio().outputDeviceName());
    // Without this, an empty device name and an empty subtitle would agree and the check above
    // would prove nothing.
    EXPECT_FALSE(fixture->player().audio().outputDeviceName().isEmpty());
    EXPECT_EQ(textOf(item(QStringLiteral("device.sendToPhone.subtitle"))), QStringLiteral("9 songs available"));
    EXPECT_EQ(textOf(item(QStringLiteral("device.receive"))), QStringLiteral("Receive on this computer"));
    EXPECT_EQ(textOf(item(QStringLiteral("mac.sidebar.settings"))), QStringLiteral("Settings"));

    // The split handle dragged to either end.
    QQuickItem *sidebar = harness.find(QStringLiteral("sidebar"));
    QQuickItem *split = harness.find(QStringLiteral("splitView"));
    // The sidebar starts at 215 and is held to 190..290: a drag to x = 5 stops at 190 and one to x
    // = 900 at 290. Each drag starts at the sidebar's current right edge, because that is where
    // the handle is.
    EXPECT_DOUBLE_EQ(sidebar->width(), 215);
    harness.drag(split, QPointF(sidebar->width(), 400), QPointF(5, 400));
    EXPECT_DOUBLE_EQ(sidebar->width(), 190);
    harness.drag(split, QPointF(sidebar->width(), 400), QPointF(900, 400));
    EXPECT_DOUBLE_EQ(sidebar->width(), 290);
}

TEST_F(MainWindowViewTest, EachPageGetsItsControlsWhereTheyBelong)
{
    ASSERT_TRUE(open());
    // Names of the visible toolbar controls, with the 8 characters of "toolbar." cut off. The
    // order is that of this list, so a comparison tells which controls are shown, not how they are
    // arranged.
    const auto shown = [this] {
        QStringList controls;
        for (const char *name : {"toolbar.librarian", "toolbar.albumSort", "toolbar.coverSize", "toolbar.shuffle",
                 "toolbar.importMusic", "toolbar.newPlaylist", "toolbar.sendToPhone", "toolbar.settings"}) {
            if (shows(QString::fromLatin1(name)))
                controls << QString::fromLatin1(name).mid(8);
        }
        return controls;
    };
    harness.click(QStringLiteral("sidebar.Shelf"));
    EXPECT_TRUE(shows(QStringLiteral("shelfPage")));
    EXPECT_EQ(controlsPlace(), QStringLiteral("pageHeader.accessory"));
    // Its persistent header holds the controls and stays pinned while the
    // content scrolls under it, fading into the window's backdrop.
    QQuickItem *header = item(QStringLiteral("persistentHeader"));
    QQuickItem *content = item(QStringLiteral("libraryPage.content"));
    ASSERT_TRUE(header && content);
    EXPECT_TRUE(header->isAncestorOf(item(QStringLiteral("toolbarRow"))));
    // The header fades into the same backdrop item the window draws, and the detail artwork lies
    // inside that item, so the header matches the artwork too.
    EXPECT_EQ(header->property("backdrop").value<QQuickItem *>(), item(QStringLiteral("backdrop")));
    EXPECT_TRUE(item(QStringLiteral("backdrop"))->isAncestorOf(item(QStringLiteral("detailBackdrop"))));
    EXPECT_EQ(textOf(header->findChild<QQuickItem *>(QStringLiteral("pageHeader.title"))), QStringLiteral("Shelf"));
    EXPECT_FALSE(header->findChild<QQuickItem *>(QStringLiteral("pageHeader.back"))->isVisible());
    // The content runs under the header, so its top margin has to equal the header's height for
    // the first row to start just below it.
    EXPECT_DOUBLE_EQ(content->property("topMargin").toDouble(), header->height());
    // Nine songs may not fill the page, so the content is made 3000 high by hand and scrolled to
    // 600. The header must still be at y = 0 of the page afterwards.
    content->setProperty("contentHeight", 3000);
    content->setProperty("contentY", 600);
    settle();
    EXPECT_DOUBLE_EQ(header->mapToItem(item(QStringLiteral("shelfPage")), QPointF()).y(), 0);
    EXPECT_EQ(shown(), (QStringList {"albumSort", "coverSize", "shuffle", "importMusic", "sendToPhone", "settings"}));

    // Ctrl+Shift+S is Shuffle's own; Ctrl+O stays the menu's.
    EXPECT_EQ(harness.find(QStringLiteral("toolbar.importMusic"))->property("shortcut"), QString());
    harness.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // With no search text the shuffle takes the whole library, all nine songs.
    EXPECT_EQ(fixture->player().queue().size(), 9);

    harness.click(QStringLiteral("sidebar.Albums"));
    EXPECT_TRUE(shows(QStringLiteral("albumsPage")));
    EXPECT_EQ(controlsPlace(), QStringLiteral("pageHeader.accessory"));
    // Compared with the Shelf, Albums gains the librarian and loses the cover size, which belongs
    // to the Shelf's artwork.
    EXPECT_EQ(shown(), (QStringList {"librarian", "albumSort", "shuffle", "importMusic", "sendToPhone", "settings"}));
    EXPECT_EQ(harness.find(QStringLiteral("toolbar.librarian"))->property("accessibleHint"),
        QStringLiteral("Ask questions about your music library"));

    harness.click(QStringLiteral("sidebar.Hub"));
    EXPECT_TRUE(shows(QStringLiteral("hubPage")));
    // The Hub has no list of its own here, so the librarian, the sorting and the cover size all
    // go.
    EXPECT_EQ(shown(), (QStringList {"shuffle", "importMusic", "sendToPhone", "settings"}));

    harness.click(QStringLiteral("sidebar.Playlists"));
    // On Playlists the new playlist button takes the place of the import button.
    EXPECT_EQ(shown(), (QStringList {"librarian", "shuffle", "newPlaylist", "sendToPhone", "settings"}));
    EXPECT_EQ(harness.find(QStringLiteral("toolbar.newPlaylist"))->property("tooltip"),
        QStringLiteral("New playlist (Ctrl+N)"));
    harness.click(QStringLiteral("toolbar.newPlaylist"));
    EXPECT_TRUE(model().showingNewPlaylist());
    // Its sheet is modal: Escape closes it.
    harness.press(Qt::Key_Escape);
    // The sheet has to be closed before the next step, as a modal sheet would keep the click on
    // the sidebar from its row.
    EXPECT_FALSE(model().showingNewPlaylist());

    // The connections page has the library pages' header: the controls go there.
    harness.click(QStringLiteral("device.connections"));
    EXPECT_TRUE(shows(QStringLiteral("connectionsPage")));
    EXPECT_EQ(controlsPlace(), QStringLiteral("pageHeader.accessory"));
    EXPECT_EQ(selectedSidebarRows(), QStringList {"device.connections"});
    // Opened from Playlists, this page goes on offering the new playlist button instead of the
    // import, but without the librarian.
    EXPECT_EQ(shown(), (QStringList {"shuffle", "newPlaylist", "sendToPhone", "settings"}));

    // An album page, then its section's row again: the list.
    harness.click(QStringLiteral("sidebar.Shelf"));
    // Opened through the model, so the test does not depend on where an album's tile lies on the
    // Shelf.
    model().openAlbum(harness.library().albums().first());
    settle();
    EXPECT_TRUE(shows(QStringLiteral("albumPage")));
    EXPECT_EQ(
        textOf(harness.find(QStringLiteral("albumPage"))->findChild<QQuickItem *>(QStringLiteral("albumPage.back"))),
        QStringLiteral("Shelf"));
    // A detail page marks no row as current, and a click on the Shelf row below must still lead
    // back to the list although the album was opened from that section.
    EXPECT_EQ(selectedSidebarRows(), QStringList {});
    // An album page: the controls in the window toolbar, without the list's own.
    EXPECT_EQ(controlsPlace(), QStringLiteral("windowToolbar.slot"));
    EXPECT_EQ(shown(), (QStringList {"shuffle", "importMusic", "sendToPhone", "settings"}));
    harness.click(QStringLiteral("sidebar.Shelf"));
    EXPECT_TRUE(shows(QStringLiteral("shelfPage")));
    EXPECT_EQ(selectedSidebarRows(), QStringList {"sidebar.Shelf"});
}

TEST_F(MainWindowViewTest, AFreshHomeOpensSettingsOnceOverTheWholeWindow)
{
    // An empty library at 1120 x 720. That height is below what the full settings panel needs, so
    // the first size check sees a reduced panel.
    ASSERT_TRUE(open(false, {1120, 720}));
    EXPECT_EQ(selectedSidebarRows(), QStringList {"sidebar.Shelf"});
    EXPECT_FALSE(model().showingSettings());
    // The task is not awaited here; it goes on while the wait below runs the event loop.
    QCoro::Task<> work = model().runStartupWork();
    // The work lets the window's first frame go first; a busy machine takes a while.
    VELMO_TRY_VERIFY(shows(QStringLiteral("settingsOverlay")), 2000);
    ASSERT_TRUE(shows(QStringLiteral("settingsOverlay")));
    QQuickItem *panel = harness.find(QStringLiteral("settings.panel"));
    // 1120 - 64 = 1056 is capped at 920, and 720 - 48 = 672 lies within the limits and is used as
    // it is.
    EXPECT_EQ(QSizeF(panel->width(), panel->height()), QSizeF(920, 672));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("settings.title"))), QStringLiteral("Settings"));
    // At 1200 x 900 the height would be 900 - 48 = 852 and is capped at 760, while the width stays
    // at its cap of 920. The resize takes effect through events, hence the wait for the height
    // before the width is read.
    harness.window()->resize(1200, 900);
    VELMO_TRY_COMPARE(panel->height(), 760.0, 2000);
    EXPECT_DOUBLE_EQ(panel->width(), 920);

    harness.press(Qt::Key_Escape);
    EXPECT_FALSE(model().showingSettings());
    // A second run of the startup work must leave the overlay closed, now that it has been shown
    // and dismissed once. settle() gives it time to open wrongly before the check.
    QCoro::Task<> again = model().runStartupWork();
    settle();
    EXPECT_FALSE(model().showingSettings());

    harness.click(QStringLiteral("mac.sidebar.settings"));
    ASSERT_TRUE(model().showingSettings());
    // This is the harness's settle, which takes an item, not the fixture's fixed pause. The next
    // line computes a click from the panel's place in the window, so the panel must have arrived
    // there.
    ASSERT_TRUE(test::ViewHarness::settle(panel));
    // A click within the panel, at 40, 200 from its corner, must not count as one on the area
    // around it.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, panel->mapToScene(QPointF(40, 200)).toPoint());
    EXPECT_TRUE(model().showingSettings());
    // Near the bottom left corner of the 1200 x 900 window, outside the panel, where a click does
    // close the overlay.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(10, 890));
    EXPECT_FALSE(model().showingSettings());

    // With no songs there is nothing to shuffle or send, so both toolbar buttons and the sidebar's
    // send row are disabled but still present.
    EXPECT_FALSE(harness.find(QStringLiteral("toolbar.shuffle"))->isEnabled());
    EXPECT_FALSE(harness.find(QStringLiteral("toolbar.sendToPhone"))->isEnabled());
    EXPECT_FALSE(harness.find(QStringLiteral("device.sendToPhone"))->isEnabled());
    EXPECT_EQ(textOf(item(QStringLiteral("device.sendToPhone.subtitle"))), QStringLiteral("No music available"));
    EXPECT_EQ(controlsPlace(), QStringLiteral("windowToolbar.slot"));
}

TEST_F(MainWindowViewTest, AnEmptyLibraryOffersTheImportInPlaceOfTheShelf)
{
    ASSERT_TRUE(open(false));
    EXPECT_TRUE(shows(QStringLiteral("emptyLibraryPage")));
    // The Shelf is not merely hidden: no such item exists while the library is empty. The same
    // holds for the empty page once music has arrived.
    EXPECT_FALSE(item(QStringLiteral("shelfPage")));
    harness.click(QStringLiteral("emptyLibrary.addMusic"));
    EXPECT_EQ(panels.imports, 1);

    // Imported with the window already open, so the page has to change by the library's own
    // notification, without navigation.
    ASSERT_TRUE(harness.importFixtureLibrary());
    VELMO_TRY_VERIFY(shows(QStringLiteral("shelfPage")), 2000);
    EXPECT_FALSE(item(QStringLiteral("emptyLibraryPage")));
}

TEST_F(MainWindowViewTest, AlbumAndPlaylistPagesStandOnTheirArtwork)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(backdropLayer(QStringLiteral("front")), QString());
    const MacAlbum album = harness.library().albums().first();
    // A precondition of the test: without a cover the wait for hasArtwork below could only time
    // out.
    ASSERT_TRUE(album.artworkData().has_value());

    // The album's backdrop fades in over the vinyl field.
    model().openAlbum(album);
    settle();
    EXPECT_TRUE(shows(QStringLiteral("albumPage")));
    EXPECT_EQ(backdropLayer(QStringLiteral("front")), QStringLiteral("albumBackdrop"));
    // Kept so that the playlist made from the same songs can be checked against this album's key.
    const QString cover = frontBackdrop()->property("artworkKey").toString();
    EXPECT_FALSE(cover.isEmpty());
    // The key is there at once, but the image is loaded later, so its arrival is waited for
    // separately.
    VELMO_TRY_VERIFY(frontBackdrop()->property("hasArtwork").toBool(), 3000);
    // During the change the layer behind may still hold the earlier backdrop; it has up to 2
    // seconds to empty.
    VELMO_TRY_COMPARE(backdropLayer(QStringLiteral("behind")), QString(), 2000);
    // In the window's own backdrop, behind all content.
    EXPECT_TRUE(item(QStringLiteral("backdrop"))->isAncestorOf(item(QStringLiteral("detailBackdrop"))));
    // A disabled item takes no mouse input in Qt Quick, so the backdrop cannot take clicks meant
    // for the content.
    EXPECT_FALSE(item(QStringLiteral("detailBackdrop"))->isEnabled());

    // A playlist of its songs stands on the first song's cover; an empty one
    // on the tint.
    QList<Track> tracks;
    // The album lists MacTrack values while a playlist is created from Track, so each song is
    // converted. Their order is kept, which makes the album's first song the playlist's first.
    for (const MacTrack &track : album.tracks)
        tracks << Track::fromMacTrack(track);
    model().openPlaylist(fixture->playlists().createPlaylist(QStringLiteral("Road Trip"), tracks));
    settle();
    EXPECT_TRUE(shows(QStringLiteral("playlistPage")));
    EXPECT_EQ(backdropLayer(QStringLiteral("front")), QStringLiteral("playlistBackdrop"));
    EXPECT_EQ(frontBackdrop()->property("artworkKey").toString(), cover);
    model().openPlaylist(fixture->playlists().createPlaylist(QStringLiteral("Empty")));
    settle();
    EXPECT_EQ(backdropLayer(QStringLiteral("front")), QStringLiteral("playlistBackdrop"));
    // The playlist backdrop is still the one in front, but with an empty key: no songs means no
    // cover, and nothing is left over from the playlist before.
    EXPECT_EQ(frontBackdrop()->property("artworkKey").toString(), QString());

    harness.click(QStringLiteral("sidebar.Shelf"));
    // The front layer is empty right after the click, while the layer behind gets time to fade
    // out.
    EXPECT_EQ(backdropLayer(QStringLiteral("front")), QString());
    VELMO_TRY_COMPARE(backdropLayer(QStringLiteral("behind")), QString(), 2000);
}

TEST_F(MainWindowViewTest, TheSearchFieldEditsClearsAndKeepsItsFocus)
{
    ASSERT_TRUE(open());
    QQuickItem *field = harness.find(QStringLiteral("toolbar.searchField"));
    EXPECT_EQ(field->property("placeholderText"), QStringLiteral("Search music on this computer"));
    harness.click(field);
    EXPECT_TRUE(model().searchFocused());
    // Two blanks are text as far as the clear button goes, so it appears, but they are no query:
    // shuffle stays enabled because no song is filtered out.
    harness.type(QStringLiteral("  "));
    EXPECT_TRUE(shows(QStringLiteral("toolbar.clearSearch")));
    EXPECT_TRUE(harness.find(QStringLiteral("toolbar.shuffle"))->isEnabled());
    harness.click(QStringLiteral("toolbar.clearSearch"));
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_EQ(model().search(), QString());
    EXPECT_FALSE(shows(QStringLiteral("toolbar.clearSearch")));

    harness.click(field);
    harness.type(QStringLiteral("zzqx"));
    // No song matches "zzqx", so there is nothing left to shuffle.
    EXPECT_FALSE(harness.find(QStringLiteral("toolbar.shuffle"))->isEnabled());
    harness.press(Qt::Key_Return);
    VELMO_TRY_VERIFY(shows(QStringLiteral("songsPage")), 2000);
    // Looked up again, because Return has switched to the Songs page and the field found earlier
    // may no longer be the one in the toolbar. The new one must have both the focus and the text.
    field = harness.find(QStringLiteral("toolbar.searchField"));
    VELMO_TRY_VERIFY(field->hasActiveFocus(), 2000);
    EXPECT_TRUE(model().searchFocused());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("zzqx"));

    // Ctrl+F (the menu's command) selects the text, Escape clears it.
    model().commandActions().focusSearch();
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("zzqx"));
    // Escape has to clear the model's search and the field's text together; either one left behind
    // would show a query that does not match the list.
    harness.press(Qt::Key_Escape);
    EXPECT_EQ(model().search(), QString());
    EXPECT_EQ(field->property("text").toString(), QString());

    // The text stays with the page it was typed on.
    harness.type(QStringLiteral("zz"));
    EXPECT_EQ(model().search(), QStringLiteral("zz"));
    harness.click(QStringLiteral("sidebar.Albums"));
    EXPECT_EQ(model().search(), QString());
    EXPECT_EQ(harness.find(QStringLiteral("toolbar.searchField"))->property("text").toString(), QString());
    // Takes the focus away from the search field, so that the link below has to bring it back and
    // the last check cannot pass by itself.
    harness.find(QStringLiteral("sidebar.Albums"))->forceActiveFocus();
    EXPECT_FALSE(model().searchFocused());
    model().openDeepLink(QStringLiteral("velmox://search"));
    VELMO_TRY_VERIFY(harness.find(QStringLiteral("toolbar.searchField"))->hasActiveFocus(), 2000);
}

TEST_F(MainWindowViewTest, TheBannerTheDropHighlightAndSettingsLieOverTheWindow)
{
    ASSERT_TRUE(open());
    // The banner is fed directly, so each state can be held and inspected without a real folder
    // scan.
    MacWatchedFolderScanBanner &banner = *fixture->view().banner();
    EXPECT_FALSE(shows(QStringLiteral("scanBanner")));
    using Phase = ScanBannerProgress::Phase;
    // In the listing phase the banner has a caption and no counter. The status text says 1 of 1,
    // but that is plain wording and does not feed the counter.
    banner.setProgress(true, QStringLiteral("Searching Music (1 of 1)…"), {Phase::listing, 0, 0});
    VELMO_TRY_VERIFY(shows(QStringLiteral("scanBanner")), 2000);
    EXPECT_EQ(textOf(item(QStringLiteral("scanBanner.title"))), QStringLiteral("Finding your music"));
    EXPECT_FALSE(shows(QStringLiteral("scanBanner.counter")));
    EXPECT_TRUE(shows(QStringLiteral("scanBanner.caption")));
    EXPECT_EQ(textOf(item(QStringLiteral("scanBanner.caption"))),
        QStringLiteral("Velmo stays ready while it searches this folder."));

    // The import has started but its total is still zero: the title changes at once, while counter
    // and bar wait for a total.
    banner.setProgress(true, QStringLiteral("Reading music details…"), {Phase::importing, 0, 0});
    EXPECT_EQ(textOf(item(QStringLiteral("scanBanner.title"))), QStringLiteral("Adding music to your library"));
    EXPECT_FALSE(shows(QStringLiteral("scanBanner.counter")));
    EXPECT_FALSE(shows(QStringLiteral("scanBanner.bar")));

    // 12 of 40 puts the bar at 12 / 40 = 0.3, and the caption gives way. The file name holds
    // markup on purpose, to show that names from disk are not rendered as rich text.
    banner.setProgress(true, QStringLiteral("<b>12.flac</b>"), {Phase::importing, 12, 40});
    EXPECT_EQ(textOf(item(QStringLiteral("scanBanner.counter"))), QStringLiteral("12 of 40"));
    EXPECT_TRUE(shows(QStringLiteral("scanBanner.bar")));
    EXPECT_DOUBLE_EQ(item(QStringLiteral("scanBanner.bar"))->property("value").toDouble(), 0.3);
    EXPECT_FALSE(shows(QStringLiteral("scanBanner.caption")));
    QQuickItem *status = item(QStringLiteral("scanBanner.status"));
    EXPECT_EQ(textOf(status), QStringLiteral("<b>12.flac</b>"));
    EXPECT_EQ(status->property("textFormat").toInt(), 0); // plain text: the brackets show

    // Settings lies over the banner, in the window's overlay layer.
    model().showSettingsOverlay();
    settle();
    QQuickItem *overlay = item(QStringLiteral("settingsOverlay"));
    // QQuickOverlay is the layer Qt Quick Controls draws above a window's content, which is why
    // the overlay covers the banner whatever the stacking among the content's items.
    EXPECT_TRUE(overlay->parentItem()->inherits("QQuickOverlay"));
    // The banner is covered, not hidden: both count as shown.
    EXPECT_TRUE(shows(QStringLiteral("settingsOverlay")) && shows(QStringLiteral("scanBanner")));
    // Compared in scene coordinates, the overlay starts at 0, 0 and fills the window, sidebar and
    // toolbar included.
    EXPECT_EQ(overlay->mapRectToScene(overlay->boundingRect()), QRectF(QPointF(), harness.window()->size()));
    model().closeSettings();

    model().setDropTargeted(true);
    EXPECT_TRUE(shows(QStringLiteral("dropHighlight")));
    EXPECT_EQ(textOf(item(QStringLiteral("dropHighlight.text"))), QStringLiteral("Drop music to add it to Velmo"));
    // The highlight is still up during this click, and the section must change all the same: the
    // highlight lets the mouse through to what lies beneath.
    harness.click(QStringLiteral("sidebar.Albums"));
    EXPECT_EQ(model().section(), Section::albums);
    model().setDropTargeted(false);
    EXPECT_FALSE(shows(QStringLiteral("dropHighlight")));
}

// A drop is followed in the window: its progress, then its status line with
// the file it could not take, until closed. An import that hashes its files
// (the phone receiver's) leaves the banner alone.
TEST_F(MainWindowViewTest, AnImportTheUserStartedEndsWithItsStatusLineAndTheFilesLeftOut)
{
    ASSERT_TRUE(open());
    // One readable song and one file with an mp3 name but no audio, dropped as a folder, so a
    // single import yields both an added and an unreadable file.
    const QString folder = home.filePath(QStringLiteral("Dropped"));
    test::writeMp3(folder + QStringLiteral("/New Song.mp3"), {.title = "New Song", .artist = "Someone New"});
    test::writeFile(folder + QStringLiteral("/broken.mp3"), "no audio here");
    EXPECT_FALSE(shows(QStringLiteral("importBanner")));

    // The banner fades in over a few frames; a quick import may end before
    // the first, so progress is judged by what is visible, not by opacity.
    const auto visible = [&](const QString &name) {
        QObject *found = harness.findObjectIfAny(name);
        return found && found->property("visible").toBool();
    };
    // Sampled at each change of the completed count, in the middle of the import. Polling from the
    // test could miss the progress bar entirely, as two small files are done quickly.
    bool sawProgress = false;
    QObject::connect(&harness.library(), &MacLibrary::importCompletedChanged, &harness.library(), [&] {
        sawProgress
            = sawProgress || (visible(QStringLiteral("importBanner")) && visible(QStringLiteral("importBanner.bar")));
    });
    // Goes through the view as a real drop does, which is what ties this import to the banner.
    fixture->view().importDroppedItems({QUrl::fromLocalFile(folder)});
    // The limit is generous because real files are read here; the wait ends as soon as the import
    // does.
    VELMO_TRY_VERIFY(!harness.library().isImporting(), 60000);
    EXPECT_TRUE(sawProgress);
    VELMO_TRY_VERIFY(shows(QStringLiteral("importBanner")), 2000);
    EXPECT_EQ(textOf(item(QStringLiteral("importBanner.title"))), QStringLiteral("Import finished"));
    EXPECT_EQ(textOf(item(QStringLiteral("importBanner.status"))), QStringLiteral("1 added · 1 unreadable"));
    // Once finished, the bar is gone and the list of files left out stays folded until its line is
    // clicked.
    EXPECT_FALSE(shows(QStringLiteral("importBanner.bar")));
    EXPECT_FALSE(shows(QStringLiteral("importBanner.files")));
    EXPECT_TRUE(
        textOf(item(QStringLiteral("importBanner.notImported"))).endsWith(QStringLiteral("1 file not imported")));

    harness.click(QStringLiteral("importBanner.notImported"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("importBanner.files")), 2000);
    EXPECT_EQ(item(QStringLiteral("importBanner.files"))->property("count").toInt(), 1);
    // The banner keeps full paths, not bare file names, and the song that was added is not among
    // them.
    EXPECT_EQ(fixture->view().importBanner()->notImportedFiles(), QStringList {folder + QStringLiteral("/broken.mp3")});

    harness.click(QStringLiteral("importBanner.close"));
    EXPECT_FALSE(fixture->view().importBanner()->shown());

    test::writeMp3(folder + QStringLiteral("/Sent.mp3"), {.title = "Sent", .artist = "Phone"});
    // The second argument is what sets this import apart from the drop above. The banner is
    // checked right after the start and again after the end, since it might otherwise appear with
    // the progress or with the final status.
    harness.library().importFiles({folder + QStringLiteral("/Sent.mp3")}, true, {});
    EXPECT_FALSE(fixture->view().importBanner()->shown());
    VELMO_TRY_VERIFY(!harness.library().isImporting(), 60000);
    EXPECT_FALSE(fixture->view().importBanner()->shown());
}

// Songs and Albums by the keyboard alone: Tab reaches the list and the grid,
// arrows move, Return plays or opens, the Menu key opens the row's menu, and
// where the keyboard is wears the ring.
TEST_F(MainWindowViewTest, SongsAndAlbumsWorkByTheKeyboardAlone)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    // Name of the item with the keyboard focus; empty when there is none or when it has no name.
    const auto focused = [&] {
        QQuickItem *item = window->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    // Presses Tab until the named item has the focus, without a press if it already does. The
    // limit of 60 ends the loop when the item cannot be reached; it exceeds the 32 stops of a full
    // round on the Shelf page.
    const auto tabTo = [&](const QString &name) {
        for (int press = 0; press < 60 && focused() != name; ++press)
            harness.press(Qt::Key_Tab);
        return focused() == name;
    };
    // Waits up to 5 seconds for a menu entry. The height is tested too, because an entry can be
    // visible before the layout has given it a size.
    const auto menuShows = [&](const QString &entry) {
        return QTest::qWaitFor(
            [&] {
                QQuickItem *found = item(entry);
                return found && found->isVisible() && found->height() > 0;
            },
            5000);
    };
    // Searched under the given row, since the rows share this name for their rings and a search of
    // the whole window would find the first one.
    const auto ringOn = [&](const QString &row) {
        QQuickItem *ring = test::ViewHarness::findUnder(item(row), QStringLiteral("songRow.focusRing"));
        return ring && ring->isVisible();
    };

    ASSERT_TRUE(tabTo(QStringLiteral("sidebar.Songs")));
    harness.press(Qt::Key_Space);
    VELMO_TRY_VERIFY(model().section() == Section::songs, 2000);
    ASSERT_TRUE(tabTo(QStringLiteral("songs.list")));
    // Right after Tab no row is current, so the list as a whole wears the ring.
    EXPECT_TRUE(shows(QStringLiteral("songs.focusRing")));
    // The first press moves onto row 0 and the second onto row 1. The ring must then be on row 1
    // alone, neither on row 0 nor around the list.
    harness.press(Qt::Key_Down);
    harness.press(Qt::Key_Down);
    VELMO_TRY_VERIFY(ringOn(QStringLiteral("songRow.1")), 2000);
    EXPECT_FALSE(ringOn(QStringLiteral("songRow.0")));
    EXPECT_FALSE(shows(QStringLiteral("songs.focusRing")));
    // Read before Return, so the playing song can be compared with the row that was current.
    const QString second = item(QStringLiteral("songRow.1"))->property("libraryID").toString();
    harness.press(Qt::Key_Return);
    // Playback starts a little later, and there may be no current track until then, so its
    // presence is tested before it is dereferenced.
    VELMO_TRY_VERIFY(fixture->player().currentTrack() && fixture->player().currentTrack()->libraryID == second, 5000);
    harness.press(Qt::Key_Menu);
    EXPECT_TRUE(menuShows(QStringLiteral("contextMenu.send")));
    harness.press(Qt::Key_Escape);
    // A closed menu may have destroyed its entries or merely hidden them; both count. The menu has
    // to be gone before Tab is used again, or the keys would go to it.
    VELMO_TRY_VERIFY(
        !item(QStringLiteral("contextMenu.send")) || !item(QStringLiteral("contextMenu.send"))->isVisible(), 5000);

    ASSERT_TRUE(tabTo(QStringLiteral("sidebar.Albums")));
    harness.press(Qt::Key_Space);
    VELMO_TRY_VERIFY(model().section() == Section::albums, 2000);
    // The grid is a focus scope: the keyboard lands on its current tile.
    QQuickItem *grid = item(QStringLiteral("albums.grid"));
    ASSERT_TRUE(grid);
    // tabTo() cannot serve here: the focused item is a tile, not the grid. For a focus scope
    // hasActiveFocus() is also true when an item inside it has the focus.
    const auto tabToGrid = [&] {
        for (int press = 0; press < 60 && !grid->hasActiveFocus(); ++press)
            harness.press(Qt::Key_Tab);
        return grid->hasActiveFocus();
    };
    ASSERT_TRUE(tabToGrid());
    // Read anew on each call, because the arrow keys change which tile is current.
    const auto current = [&] { return grid->property("currentItem").value<QQuickItem *>(); };
    VELMO_TRY_VERIFY(current() && current()->property("focusRing").toBool(), 2000);
    harness.press(Qt::Key_Right);
    VELMO_TRY_VERIFY(grid->property("currentIndex").toInt() == 1, 2000);
    ASSERT_TRUE(current());
    EXPECT_TRUE(current()->property("focusRing").toBool());
    // Kept from the tile at index 1, so the last line can prove that Return opened this album and
    // not the first.
    const QString key = current()->property("albumKey").toString();
    harness.press(Qt::Key_Menu);
    EXPECT_TRUE(menuShows(QStringLiteral("contextMenu.pin")));
    harness.press(Qt::Key_Escape);
    VELMO_TRY_VERIFY(
        !item(QStringLiteral("contextMenu.pin")) || !item(QStringLiteral("contextMenu.pin"))->isVisible(), 5000);
    // The menu took the focus, so the grid is reached again first; if it has already returned
    // there, no key is pressed.
    ASSERT_TRUE(tabToGrid());
    harness.press(Qt::Key_Return);
    VELMO_TRY_VERIFY(model().browseDestination() == MacBrowseDestination::album(key), 5000);
}

TEST_F(MainWindowViewTest, TheCoverSizeSliderStoresEveryMove)
{
    ASSERT_TRUE(open());
    UserDefaults &defaults = harness.defaults();
    // The test reads and writes the same stored default as the model, so it sees both directions:
    // slider to storage and storage to slider.
    const QString key = MainWindowModel::kShelfArtworkScaleKey;
    harness.click(QStringLiteral("toolbar.coverSize"));
    ASSERT_TRUE(model().showingCoverSizeControl());
    VELMO_TRY_VERIFY(shows(QStringLiteral("coverSize.popover")), 2000);
    QQuickItem *slider = harness.find(QStringLiteral("mac.shelf.coverSizeSlider"));
    QQuickItem *percent = harness.find(QStringLiteral("coverSize.percent"));
    QQuickItem *reset = harness.find(QStringLiteral("coverSize.reset"));
    EXPECT_EQ(textOf(percent), QStringLiteral("100%"));
    EXPECT_FALSE(reset->isEnabled());

    const QPointF knob(slider->width() / 2, slider->height() / 2);
    // Ends 200 pixels left of the slider, so the value stops at its lower end, 0.65.
    harness.drag(slider, knob, QPointF(-200, knob.y()));
    EXPECT_EQ(textOf(percent), QStringLiteral("65%"));
    EXPECT_EQ(defaults.doubleValue(key), 0.65);
    // Starts near the left end, where the knob now rests, and ends 200 pixels past the right one,
    // which stops at 1.6.
    harness.drag(slider, QPointF(10, knob.y()), QPointF(slider->width() + 200, knob.y()));
    EXPECT_EQ(textOf(percent), QStringLiteral("160%"));
    EXPECT_EQ(defaults.doubleValue(key), 1.6);

    // Written from outside the slider: the control has to follow the stored value without being
    // touched.
    defaults.set(key, 1.0);
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 1.0);
    // 0.0005 away from 1.0 is enough for the knob to follow but too little for the reset to be
    // worth offering, so the two tolerances show apart here.
    defaults.set(key, 1.0005);
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 1.0005);
    // 0.002 is beyond the reset's tolerance as well, so the button becomes enabled and can be
    // clicked.
    defaults.set(key, 1.002);
    EXPECT_TRUE(reset->isEnabled());
    harness.click(reset);
    EXPECT_EQ(textOf(percent), QStringLiteral("100%"));
    EXPECT_EQ(model().shelfArtworkScale(), 1.0);
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 1.0);
    // A change of 0.00005 from outside leaves the knob where it is.
    defaults.set(key, 1.00005);
    // The model takes the exact stored value; the tolerance applies to the knob alone. Exact
    // comparison is needed, as the difference is what the test is about.
    EXPECT_EQ(model().shelfArtworkScale(), 1.00005);
    EXPECT_EQ(slider->property("value").toDouble(), 1.0);

    // A click outside closes it.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(600, 500));
    // The model's flag must fall too, not just the popover, or the next click on the button would
    // start from the wrong state.
    VELMO_TRY_VERIFY(!model().showingCoverSizeControl(), 2000);
}

TEST_F(MainWindowViewTest, TheAppleMusicArtistPageCoversThePageBelowAndGivesItBack)
{
    ASSERT_TRUE(open());
    harness.click(QStringLiteral("sidebar.Albums"));
    // Kept to tell at the end whether this very page returns or a new one has been built.
    QQuickItem *albums = harness.find(QStringLiteral("albumsPage"));
    // Measured while the button is still there. The artist page will cover this spot, and the
    // click on it later must not reach the button.
    const QPoint librarian = harness.find(QStringLiteral("toolbar.librarian"))->mapToScene(QPointF(14, 15)).toPoint();

    model().setArtistShortcut(AppleMusicArtistRequest {QUuid::createUuid(), QStringLiteral("Nils Frahm"), {}, {}});
    settle();
    QQuickItem *artist = harness.find(QStringLiteral("appleMusicArtistPage"));
    ASSERT_TRUE(artist);
    // Looked up inside the artist page, because the covered page below has a header with the same
    // object names.
    QQuickItem *back = artist->findChild<QQuickItem *>(QStringLiteral("pageHeader.back"));
    EXPECT_EQ(textOf(back), QStringLiteral("Back to Albums"));
    EXPECT_EQ(
        textOf(artist->findChild<QQuickItem *>(QStringLiteral("pageHeader.title"))), QStringLiteral("Nils Frahm"));
    // Either the Albums page is not shown itself or the item that holds it is faded out. The
    // holder is asked separately because shows() does not look at a parent's opacity.
    EXPECT_FALSE(shows(QStringLiteral("albumsPage")) && harness.find(QStringLiteral("detail.below"))->opacity() > 0);
    EXPECT_FALSE(fixture->view().windowToolbarHasControls());
    // The artist page belongs to the Hub, so that row is current although the page was opened over
    // Albums, and the back button still names Albums.
    EXPECT_EQ(selectedSidebarRows(), QStringList {"sidebar.Hub"});
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, librarian);
    // Had the click reached the librarian button, a browse destination would be set now.
    EXPECT_FALSE(model().browseDestination().has_value());

    harness.click(back);
    EXPECT_FALSE(model().artistShortcut().has_value());
    // The same pointer as before: the Albums page was kept alive beneath the artist page, not
    // created again.
    EXPECT_EQ(harness.find(QStringLiteral("albumsPage")), albums);
    EXPECT_TRUE(shows(QStringLiteral("albumsPage")));
}

TEST_F(MainWindowViewTest, TabVisitsEveryControlInReadingOrderEachNamed)
{
    ASSERT_TRUE(open());
    // Compared with an empty list instead of a count, so a failure prints the names of the
    // controls that lack one.
    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList {});
    // Sidebar, toolbar, page and player bar follow one another, each in its own reading order. The
    // list is exact for the Shelf with music and an empty search field, so the librarian, new
    // playlist and clear buttons do not occur. A new control that takes the focus has to be added
    // here at the place where Tab should meet it.
    EXPECT_EQ(harness.tabOrder(),
        (QStringList {"sidebar.Shelf", "sidebar.Albums", "sidebar.Artists", "sidebar.Songs", "sidebar.Playlists",
            "sidebar.Favorites", "sidebar.Hub", "device.connections", "device.sendToPhone", "device.receive",
            "mac.sidebar.settings", "toolbar.searchField", "toolbar.albumSort", "toolbar.coverSize", "toolbar.shuffle",
            "toolbar.importMusic", "toolbar.sendToPhone", "toolbar.settings", "shelf.play", "shelf.viewAlbum",
            "shelf.send", "shelf.shuffle", "shelf.addMusic", "shelf.sendAction", "playerBar.shuffle",
            "playerBar.previous", "playerBar.next", "playerBar.repeat", "playerBar.progressSlider", "playerBar.upNext",
            "playerBar.miniPlayer", "playerBar.volumeSlider"}));
}
