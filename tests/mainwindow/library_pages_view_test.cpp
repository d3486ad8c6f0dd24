// The library pages in the main window on the private Xvfb: double clicks,
// a row's drag, text from tags and the playlists' drops, over the real model,
// a library of generated files and the real player on an offline output.
#include "tests/support/fake_http_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/library/music_library_store.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"

#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The application's real main window, so the tests find items by the object names set in its own
// QML. It gets its data through the "view" property that open() passes in.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// Which items the window hands mouse presses to, less the controls' overlay,
// which sees every press first and passes it on.
class PressRecorder : public QObject {
public:
    // Names in the order the presses arrived; an item without an object name is listed by its
    // class name, so that it still shows up.
    QStringList receivers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast leaves out the window, which gets the same press before its items do. The
        // second press of a double click can arrive as its own event type, so both types are
        // recorded.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            && qobject_cast<QQuickItem *>(watched) && !watched->inherits("QQuickOverlay"))
            receivers << (watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                          : watched->objectName());
        // Never swallows the event: the window must react just as it would without the recorder.
        return false;
    }
};

class LibraryPagesViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;

    void TearDown() override
    {
        // The window goes first, because its QML is bound to the view that the fixture owns. Freed
        // the other way round, the bindings would be left with a dead object.
        delete harness.window();
        fixture.reset();
    }

    MainWindowModel &model() { return fixture->model(); }
    MacLibrary &library() { return harness.library(); }

    // Every test calls this first, as model() and the fixture are null until then. The songs are
    // imported before the fixture is built over the library, and the result is null if the window
    // failed to load, so callers assert on it.
    QQuickWindow *open()
    {
        EXPECT_TRUE(harness.importFixtureLibrary());
        fixture = std::make_unique<test::MainWindowFixture>(
            harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache()});
        model().closeSettings();
        return harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760});
    }

    // Walks the visual tree level by level and returns the first item with that name, or null.
    // Delegates appear only once their page has been built, so callers poll for an item instead of
    // asking once.
    QQuickItem *item(const QString &name)
    {
        QList<QQuickItem *> items {harness.window()->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem *next = items.takeFirst();
            if (next->objectName() == name)
                return next;
            items << next->childItems();
        }
        return nullptr;
    }

    // The item's centre in the window.
    QPoint centre(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Plays a drop from outside by sending the three events straight to the window. Enter and move
    // come first because Qt Quick hands the drop to the item that took the drag before. sendEvent
    // returns after delivery, so the local MIME data lives long enough and the accepted flag is
    // final.
    bool dropText(QQuickItem *target, const QString &text)
    {
        QMimeData mime;
        mime.setText(text);
        const QPoint at = centre(target);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &drop);
        return drop.isAccepted();
    }
};

} // namespace

TEST_F(LibraryPagesViewTest, ADoubleClickOnAnAlbumTilePlaysAndOpensItAndTheAlbumPageGetsNoClick)
{
    ASSERT_TRUE(open());
    model().selectSection(MacLibrarySection::albums);
    const MacAlbum album = model().filteredAlbums().first();
    QQuickItem *tile = nullptr;
    VELMO_TRY_VERIFY((tile = item(QStringLiteral("album.") + album.title)) != nullptr, 3000);

    // A click selects at once and opens once no second click came.
    harness.click(tile);
    // Still on the albums page right after the click, though the selection is already there. The
    // page changes only when the double-click time has run out, and a single click starts no
    // playback.
    EXPECT_EQ(fixture->view().detailPage(), QStringLiteral("albums"));
    EXPECT_EQ(model().selectedTrackIDs().size(), album.tracks.size());
    VELMO_TRY_COMPARE(fixture->view().detailPage(), QStringLiteral("album"), 3000);
    EXPECT_FALSE(fixture->player().currentTrack());
    model().goBackFromAlbum();
    // Looked up again, since leaving the page may have destroyed the item the old pointer named.
    VELMO_TRY_VERIFY((tile = item(QStringLiteral("album.") + album.title)) != nullptr, 3000);
    // Lets the double-click time pass, so that the earlier click can't pair up with the first
    // press of the next gesture.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());

    PressRecorder recorder;
    // Installed on the application, the filter sees the events of every object in this thread,
    // whichever page is showing by then.
    qApp->installEventFilter(&recorder);
    harness.doubleClick(tile);
    // Waits past the moment when a delayed single click would act, with the recorder still on, so
    // a late page change or a press that strays to the album page would be noticed.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    qApp->removeEventFilter(&recorder);

    EXPECT_EQ(fixture->view().detailPage(), QStringLiteral("album"));
    ASSERT_TRUE(fixture->player().currentTrack());
    EXPECT_EQ(fixture->player().currentTrack()->libraryID, album.tracks.first().libraryID);
    EXPECT_EQ(fixture->player().queue(), album.tracks);
    // Without this check the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(recorder.receivers.isEmpty());
    for (const QString &receiver : std::as_const(recorder.receivers))
        EXPECT_EQ(receiver, QStringLiteral("albumTile.mouse"));
}

TEST_F(LibraryPagesViewTest, ADoubleClickInFavoritesQueuesOnlyTheFavoritesFromTheClickedOne)
{
    ASSERT_TRUE(open());
    const QList<MacTrack> tracks = library().tracks();
    // Rows 0, 4 and 7 of the library become rows 0, 1 and 2 of the favourites page, so "songRow.1"
    // below is library track 4.
    for (int row : {0, 4, 7})
        library().toggleFavorite(tracks[row]);
    model().selectSection(MacLibrarySection::favorites);
    QQuickItem *row = nullptr;
    VELMO_TRY_VERIFY((row = item(QStringLiteral("songRow.1"))) != nullptr, 3000);

    harness.doubleClick(row);
    VELMO_TRY_VERIFY(fixture->player().currentTrack().has_value(), 3000);
    EXPECT_EQ(fixture->player().currentTrack()->libraryID, tracks[4].libraryID);
    EXPECT_EQ(fixture->player().queue(), (QList<MacTrack> {tracks[0], tracks[4], tracks[7]}));
    // The first click of the pair selected the row.
    EXPECT_EQ(model().selectedTrackIDs(), QSet<QString> {tracks[4].libraryID});

    // Shift+Down and Ctrl+A from the keyboard.
    harness.press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model().selectedTrackIDs(), (QSet<QString> {tracks[4].libraryID, tracks[7].libraryID}));
    harness.press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(model().selectedTrackIDs().size(), 3);
}

TEST_F(LibraryPagesViewTest, ADraggedRowDropsItsLibraryIDAsText)
{
    ASSERT_TRUE(open());
    model().selectSection(MacLibrarySection::songs);
    QQuickItem *row = nullptr;
    VELMO_TRY_VERIFY((row = item(QStringLiteral("songRow.2"))) != nullptr, 3000);

    QQmlComponent component(qmlEngine(harness.window()->contentItem()));
    component.setData("import QtQuick\n"
                      "DropArea { property string dropped; property var formats: []\n"
                      "  onDropped: (drop) => { dropped = drop.text; formats = drop.formats; "
                      "drop.accept(Qt.CopyAction) } }",
        QUrl());
    // Owned here and not by the window: setParentItem() sets only the visual parent. It is
    // therefore destroyed at the end of the test, before TearDown deletes the window.
    std::unique_ptr<QObject> created(component.create());
    ASSERT_TRUE(created) << qPrintable(component.errorString());
    auto *target = qobject_cast<QQuickItem *>(created.get());
    target->setParentItem(harness.window()->contentItem());
    // Lifted above the page so that the drop lands here and not on whatever lies below. It covers
    // 900 to 1100 across and 500 to 700 down, with the release point (1000, 600) at its centre.
    target->setZ(1000);
    target->setSize({200, 200});
    target->setPosition({900, 500});

    // The drag runs in its own event loop: the moves come from timers.
    const QPoint from = centre(row);
    const QPoint to(1000, 600);
    QWindow *window = harness.window();
    // Queued before the press, as the code below may not get control back until the drag ends. The
    // moves fall at 160 to 580 ms, each an eighth of the way further, so step 4 is halfway and
    // step 8 is exactly at the target. The release follows at 700 ms.
    for (int step = 1; step <= 8; ++step) {
        QTimer::singleShot(100 + 60 * step, window, [=] { QTest::mouseMove(window, from + (to - from) * step / 8); });
    }
    QTimer::singleShot(700, window, [=] { QTest::mouseRelease(window, Qt::LeftButton, {}, to); });
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // Two short moves with the button held carry the pointer past the drag threshold and start the
    // drag; a press alone would be a click.
    QTest::mouseMove(window, from + QPoint(10, 10));
    QTest::mouseMove(window, from + QPoint(20, 20));
    VELMO_TRY_COMPARE(target->property("dropped").toString(), library().tracks()[2].libraryID, 5000);
    // Plain text is the only format offered, so other programs see nothing but the ID.
    EXPECT_EQ(target->property("formats").toStringList(), QStringList {"text/plain"});
}

TEST_F(LibraryPagesViewTest, TextFromTagsShowsAsTypedAndLoadsNothing)
{
    test::FakeHttpServer server;
    // The tag points at the test's own server. If an item took the title for rich text, it would
    // ask for the image and the request would be on record.
    const QString title = QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">").arg(server.port());
    ASSERT_TRUE(open());
    const MacTrack first = library().tracks().first();
    ASSERT_TRUE(library().applyMetadataOverride(first.libraryID, title, title, title));

    model().selectSection(MacLibrarySection::songs);
    QQuickItem *row = nullptr;
    VELMO_TRY_VERIFY((row = item(QStringLiteral("songRow.0"))) != nullptr, 3000);
    QList<QQuickItem *> texts {row};
    QStringList shown;
    while (!texts.isEmpty()) {
        QQuickItem *next = texts.takeFirst();
        texts << next->childItems();
        // The property has to exist first: a missing one reads as 0, which is also the value of
        // Qt::PlainText, and would pass the check below for items that hold no text.
        if (next->property("textFormat").isValid() && next->property("text").toString() == title) {
            shown << next->property("text").toString();
            EXPECT_EQ(next->property("textFormat").toInt(), int(Qt::PlainText));
        }
    }
    // Title, artist and album.
    EXPECT_EQ(shown.size(), 3);

    model().selectSection(MacLibrarySection::albums);
    VELMO_TRY_VERIFY(item(QStringLiteral("album.") + title) != nullptr, 3000);
    // Gives a request time to arrive, since an empty list straight after the page change would say
    // little.
    QTest::qWait(300);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LibraryPagesViewTest, APlaylistTileTakesDroppedSongsOnceAndRefusesOtherText)
{
    ASSERT_TRUE(open());
    const Playlist road = fixture->playlists().createPlaylist(QStringLiteral("Road"));
    model().selectSection(MacLibrarySection::playlists);
    QQuickItem *tile = nullptr;
    VELMO_TRY_VERIFY((tile = item(QStringLiteral("playlistDrop.Road"))) != nullptr, 3000);
    const QString song = library().tracks()[5].libraryID;

    EXPECT_TRUE(dropText(tile, song));
    // The second drop is accepted like the first, but the playlist still holds the song once.
    EXPECT_TRUE(dropText(tile, song));
    const auto stored = [&] {
        for (const Playlist &playlist : fixture->playlists().userPlaylists()) {
            if (playlist.id == road.id)
                return playlist.tracks;
        }
        return QList<Track> {};
    };
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().stableID, song);
    // Polled, as the tile's text may follow the stored playlist with a short delay.
    VELMO_TRY_COMPARE(
        item(QStringLiteral("playlistSubtitle.Road"))->property("text").toString(), QStringLiteral("1 song"), 2000);

    // The playlists are written off the main thread.
    fixture->playlists().source().waitForFileWrites();
    QFile file(fixture->playlists().storageDirectory() + QLatin1Char('/') + MusicLibraryStore::kPlaylistsFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Refusal shows in two ways: the window leaves the drop unaccepted, and the playlists file
    // reads the same as before.
    EXPECT_FALSE(dropText(tile, QStringLiteral("not-an-id")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
