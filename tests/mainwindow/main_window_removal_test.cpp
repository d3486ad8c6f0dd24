// The main window's Delete command and its context menus on the private
// Xvfb: the confirmation dialog's texts and buttons, what a cancel and a
// removal leave behind, a protected library, and a menu popped up for a
// page's request.
#include "platform/bookmark.h"
#include "platform/sha256.h"
#include "tests/support/fixture_library.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/view_harness.h"
#include "velmo/browse/context_menus.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> items {root};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (item->objectName() == name)
            return item;
        items << item->childItems();
    }
    return nullptr;
}

// The confirmation dialog's window while it shows.
QQuickWindow *dialogWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QStringLiteral("confirmationDialog") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    return nullptr;
}

QString dialogText(const QString &name)
{
    QQuickWindow *window = dialogWindow();
    QQuickItem *item = window ? findIn(window->contentItem(), name) : nullptr;
    return item ? item->property("text").toString() : QString();
}

void clickInDialog(const QString &name)
{
    QQuickWindow *window = dialogWindow();
    ASSERT_TRUE(window);
    // A dialog is laid out after it shows: click where the button ends up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem *item = findIn(window->contentItem(), name);
    ASSERT_TRUE(item) << name.toStdString();
    test::ViewHarness::click(item);
}

} // namespace

class MainWindowRemovalTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;
    QStringList files;

    void TearDown() override
    {
        delete harness.window();
        fixture.reset();
    }

    MainWindowModel &model() { return fixture->model(); }
    MacLibrary &library() { return harness.library(); }

    // Three songs of one album in a window showing the library.
    QQuickWindow *open()
    {
        const QList<test::FixtureAlbum> albums {
            {QStringLiteral("Trio"), QStringLiteral("Ava Lune"), 2001, QString(), {"One", "Two", "Three"}}};
        EXPECT_TRUE(test::importFixtureLibrary(library(), albums));
        for (const MacTrack &track : library().tracks())
            files << *Bookmark::resolve(track.bookmark);
        fixture = std::make_unique<test::MainWindowFixture>(library(), harness.defaults());
        QQuickWindow *window = harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760});
        model().closeSettings();
        return window;
    }

    QStringList hashes() const
    {
        QStringList result;
        for (const QString &file : files)
            result << *Sha256::hexDigestOfFile(file);
        return result;
    }
};

// Two of three selected: Delete asks; Cancel changes no byte and keeps the
// selection; Remove leaves the third song, the files and the player without
// the removed one, and clears the selection.
TEST_F(MainWindowRemovalTest, DeleteAsksAndRemovesOnlyTheSelectedRecords)
{
    ASSERT_TRUE(open());
    const QList<MacTrack> tracks = library().tracks();
    ASSERT_EQ(tracks.size(), 3);
    const QStringList before = hashes();
    fixture->player().play(tracks[0], tracks, std::nullopt);
    const QString indexPath = library().store().indexPath();
    const QByteArray index = test::readFile(indexPath);
    const QSet<QString> selection {tracks[0].libraryID, tracks[1].libraryID};
    model().setSelectedTrackIDs(selection);

    harness.press(Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogWindow() != nullptr; }, 5000));
    EXPECT_EQ(dialogWindow()->modality(), Qt::ApplicationModal);
    EXPECT_EQ(dialogText("confirmationDialog.message"), "Remove 2 Songs from Library?");
    EXPECT_EQ(dialogText("confirmationDialog.informative"),
        "This removes the selected songs from your Velmo library. The original audio files will not be deleted.");
    EXPECT_EQ(dialogText("confirmationDialog.confirm"), "Remove");
    EXPECT_EQ(dialogText("confirmationDialog.cancel"), "Cancel");
    clickInDialog("confirmationDialog.cancel");
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogWindow() == nullptr; }, 5000));
    EXPECT_EQ(test::readFile(indexPath), index);
    EXPECT_EQ(model().selectedTrackIDs(), selection);
    EXPECT_EQ(library().tracks(), tracks);

    // Without a window manager the window takes the keys back only when asked.
    harness.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == harness.window(); }, 5000));
    harness.press(Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogWindow() != nullptr; }, 5000));
    clickInDialog("confirmationDialog.confirm");
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogWindow() == nullptr; }, 5000));
    EXPECT_EQ(library().tracks(), QList<MacTrack> {tracks[2]});
    EXPECT_EQ(library().status(), "Removed 2 items from the library. Source files were not deleted.");
    EXPECT_TRUE(model().selectedTrackIDs().isEmpty());
    EXPECT_EQ(fixture->player().queue(), QList<MacTrack> {tracks[2]});
    EXPECT_NE(fixture->player().currentTrack(), tracks[0]);
    EXPECT_EQ(hashes(), before);
}

// Over an index a newer version wrote, nothing is removed: the selection
// stays and the dialog tells why.
TEST_F(MainWindowRemovalTest, AProtectedLibraryKeepsTheSelectionAndSaysWhy)
{
    ASSERT_TRUE(open());
    const QList<MacTrack> tracks = library().tracks();
    const QString indexPath = library().store().indexPath();
    QByteArray index = test::readFile(indexPath);
    index.insert(index.indexOf("\"schemaVersion\":") + 16, "99");
    test::writeFile(indexPath, index);
    ASSERT_FALSE(library().persist());
    model().setSelectedTrackIDs({tracks[1].libraryID});

    harness.press(Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogWindow() != nullptr; }, 5000));
    EXPECT_EQ(dialogText("confirmationDialog.message"), "Remove “Two” from Library?");
    clickInDialog("confirmationDialog.confirm");
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return dialogText("confirmationDialog.message")
                == "Resolve the protected library-index error before changing the library.";
        },
        5000));
    EXPECT_EQ(dialogText("confirmationDialog.cancel"), "");
    clickInDialog("confirmationDialog.confirm");
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogWindow() == nullptr; }, 5000));
    EXPECT_EQ(library().tracks(), tracks);
    EXPECT_EQ(model().selectedTrackIDs(), QSet<QString> {tracks[1].libraryID});
    EXPECT_EQ(test::readFile(indexPath), index);
}

// A page's request pops the album menu up; choosing an item runs it, and the
// track menu reads the window's selection.
TEST_F(MainWindowRemovalTest, TheHostPopsUpTheMenusPagesAskFor)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    const MacAlbum album = library().albums().first();
    QQuickItem *host = harness.find(QStringLiteral("contextMenuHost"))->property("item").value<QQuickItem *>();
    ASSERT_TRUE(host);

    // The menus open at the pointer.
    QCursor::setPos(window->mapToGlobal(QPoint(300, 120)));
    QMetaObject::invokeMethod(host, "openAlbumMenu", Q_ARG(QVariant, album.key));
    QQuickItem *pin = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pin = findIn(window->contentItem(), QStringLiteral("contextMenu.pin"));
            return pin && pin->isVisible() && pin->height() > 0;
        },
        5000));
    QObject *albumPopup = host->findChild<QObject *>(QStringLiteral("albumMenu"));
    ASSERT_TRUE(albumPopup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return albumPopup->property("opened").toBool(); }, 5000));
    // Clicked once laid out, as a hand would.
    QQuickItem *remove = findIn(window->contentItem(), QStringLiteral("contextMenu.remove"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return remove->y() > pin->y(); }, 5000));
    EXPECT_EQ(pin->property("text").toString(), "Pin Album");
    EXPECT_TRUE(findIn(window->contentItem(), QStringLiteral("contextMenu.showAlbum")));
    harness.click(pin);
    EXPECT_EQ(library().pinnedAlbumKeys(), QStringList {album.key});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !albumPopup->property("visible").toBool(); }, 5000));

    // The track menu groups nothing here, but sends the clicked song.
    model().setSelectedTrackIDs({library().tracks()[2].libraryID});
    QMetaObject::invokeMethod(host, "openTrackMenu", Q_ARG(QVariant, library().tracks()[0].libraryID));
    QQuickItem *send = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            send = findIn(window->contentItem(), QStringLiteral("contextMenu.send"));
            remove = findIn(window->contentItem(), QStringLiteral("contextMenu.remove"));
            return send && send->isVisible() && remove && remove->y() > send->y();
        },
        5000));
    harness.click(send);
    EXPECT_TRUE(model().showingTransfer());
    EXPECT_EQ(model().selectedTrackIDs(), QSet<QString> {library().tracks()[0].libraryID});
}

// "Add to Playlist" from a song's menu: before any playlist it opens the New
// Playlist sheet with the song waiting; then its submenu adds by mouse and
// by keyboard alone.
TEST_F(MainWindowRemovalTest, AddToPlaylistAddsByMouseAndByKeyboard)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    QQuickItem *host = harness.find(QStringLiteral("contextMenuHost"))->property("item").value<QQuickItem *>();
    ASSERT_TRUE(host);
    const QList<MacTrack> tracks = library().tracks();
    MusicLibrary &playlists = fixture->playlists();
    const auto playlistTitles = [&] {
        QStringList titles;
        if (!playlists.userPlaylists().isEmpty())
            for (const Track &track : playlists.userPlaylists().first().tracks)
                titles << track.title;
        return titles;
    };
    QCursor::setPos(window->mapToGlobal(QPoint(300, 120)));
    const auto openMenu = [&](const MacTrack &track) {
        QMetaObject::invokeMethod(host, "openTrackMenu", Q_ARG(QVariant, track.libraryID));
        QQuickItem *add = nullptr;
        QQuickItem *remove = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                add = findIn(window->contentItem(), QStringLiteral("contextMenu.addToPlaylist"));
                remove = findIn(window->contentItem(), QStringLiteral("contextMenu.remove"));
                return add && add->isVisible() && remove && remove->y() > add->y();
            },
            5000);
        return shown ? add : nullptr;
    };

    // No playlist yet: the sheet, and the playlist it makes holds the song.
    QQuickItem *add = openMenu(tracks[0]);
    ASSERT_TRUE(add);
    harness.click(add);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().showingNewPlaylist(); }, 5000));
    model().setNewPlaylistName(QStringLiteral("Drive"));
    model().createPlaylistFromSheet();
    model().setShowingNewPlaylist(false);
    ASSERT_EQ(playlists.userPlaylists().size(), 1);
    EXPECT_EQ(playlistTitles(), QStringList {tracks[0].descriptor.title});

    // By mouse: the submenu, then the playlist's item.
    add = openMenu(tracks[1]);
    ASSERT_TRUE(add);
    harness.click(add);
    QQuickItem *drive = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            drive = findIn(window->contentItem(), QStringLiteral("contextMenu.addToPlaylist.0"));
            return drive && drive->isVisible() && drive->width() > 0;
        },
        5000));
    EXPECT_EQ(drive->property("text").toString(), QStringLiteral("Drive"));
    harness.click(drive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return playlistTitles().size() == 2; }, 5000));
    EXPECT_EQ(playlistTitles(), (QStringList {tracks[0].descriptor.title, tracks[1].descriptor.title}));
    QObject *trackPopup = host->findChild<QObject *>(QStringLiteral("trackMenu"));
    ASSERT_TRUE(trackPopup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trackPopup->property("visible").toBool(); }, 5000));

    // By keyboard: down to the item, right into the submenu, Return.
    add = openMenu(tracks[2]);
    ASSERT_TRUE(add);
    for (int press = 0; press < 12 && !add->property("highlighted").toBool(); ++press)
        harness.press(Qt::Key_Down);
    ASSERT_TRUE(add->property("highlighted").toBool());
    harness.press(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            drive = findIn(window->contentItem(), QStringLiteral("contextMenu.addToPlaylist.0"));
            return drive && drive->isVisible() && drive->property("highlighted").toBool();
        },
        5000));
    harness.press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return playlistTitles().size() == 3; }, 5000));
    EXPECT_EQ(playlistTitles().last(), tracks[2].descriptor.title);
}
