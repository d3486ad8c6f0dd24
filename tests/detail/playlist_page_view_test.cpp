// The playlist page in the main window on the private Xvfb, over the fixture
// library of generated files: a playlist that still stores a song whose file
// left the library, reordered by a drop and by the menu; artwork chosen from
// a PNG and from a pipe; deleting; the daily mix refusing a drop; and a
// name that looks like markup; a generated cover from the fake Gemini.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "tests/support/view_harness.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/artworkmotion/cover_image_generator.h"
#include "velmo/artworkmotion/generated_cover_jpeg.h"
#include "velmo/detail/generated_playlist_cover_generator.h"
#include "velmo/detail/mac_playlist_detail_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/library/music_library_store.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_panels.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// Gives the item's middle in scene coordinates, which are what events sent to the window expect.
QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class PlaylistPageViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;

    // The window goes first: its QML was given a pointer to the fixture's view and must not
    // outlive it.
    void TearDown() override
    {
        delete harness.window();
        fixture.reset();
    }

    MacLibrary &library() { return harness.library(); }
    MusicLibrary &playlists() { return fixture->playlists(); }
    MacPlaylistDetailModel &page() { return *fixture->view().playlistPage(); }

    // Imports the library before the fixture is built, so the window starts with its tracks in
    // place. Failure is returned, not asserted, so that each test can stop itself with
    // ASSERT_TRUE. The generator is borrowed and may be null, which leaves the page without a
    // cover generator.
    bool open(PlaylistCoverGenerator *coverGenerator = nullptr)
    {
        if (!harness.importFixtureLibrary())
            return false;
        test::MainWindowFixtureOptions options {&harness.artworkCache()};
        options.coverGenerator = coverGenerator;
        fixture = std::make_unique<test::MainWindowFixture>(library(), harness.defaults(), options);
        fixture->model().closeSettings();
        return harness.loadUrl(
                   kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1280, 900})
            != nullptr;
    }

    // Returns the playlist as it was when created. Later edits do not show in that copy, so tests
    // read the current value through stored() by its id.
    Playlist create(const QString &name, const QList<MacTrack> &records)
    {
        QList<Track> tracks;
        for (const MacTrack &track : records)
            tracks << Track::fromMacTrack(track);
        const Playlist playlist = playlists().createPlaylist(name, tracks);
        // As from its tile.
        fixture->model().selectSection(MacLibrarySection::playlists);
        fixture->model().openPlaylist(playlist);
        return playlist;
    }

    // Rows appear only once the page has loaded and laid them out, so this waits up to three
    // seconds. On a timeout it records a failure and returns null, which callers have to allow
    // for. Some tests call it just to wait for the page.
    QQuickItem *row(int index)
    {
        QQuickItem *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (found = harness.findIfAny(QStringLiteral("playlistRow.") + QString::number(index))); }, 3000))
            << "no row " << index;
        return found;
    }

    // The titles the rows show, in order.
    QStringList shownTitles()
    {
        QStringList titles;
        for (int i = 0; i < page().tracks()->count(); ++i) {
            QQuickItem *shown = row(i);
            QQuickItem *title = shown ? test::ViewHarness::findUnder(shown, QStringLiteral("songRow.title")) : nullptr;
            // A missing row or title still adds an empty string, so the titles after it keep their
            // positions.
            titles << (title ? title->property("text").toString() : QString());
        }
        return titles;
    }

    // Plays a whole drag by hand. The enter and move events have to come first, because the Qt
    // Quick window delivers a drop to the item that took the drag before it. The result is whether
    // that item accepted the drop.
    bool dropText(QQuickItem *target, const QString &text)
    {
        QMimeData mime;
        mime.setText(text);
        const QPoint at = centre(target);
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &drop);
        return drop.isAccepted();
    }

    // Runs the entry of that id of a menu the page just built.
    static void trigger(ContextMenuModel &menu, const char *id)
    {
        // Finds the entry by id and expects it to be enabled before running it. It returns right
        // after the trigger, so entries the action may have changed are not read again; an id that
        // is not there is a test failure.
        for (int i = 0; i < menu.rowCount(); ++i) {
            if (menu.entries()[i].id == QLatin1String(id)) {
                EXPECT_TRUE(menu.entries()[i].enabled);
                menu.trigger(i);
                return;
            }
        }
        ADD_FAILURE() << "no entry " << id;
    }

    // Waits for pending writes first, or the bytes could be those from before the last edit. The
    // content comes back in lower case, so callers must search for lower-case ids. A file that
    // cannot be opened reads as empty.
    QByteArray playlistsFile()
    {
        // The playlists are written off the main thread.
        playlists().source().waitForFileWrites();
        QFile file(playlists().storageDirectory() + QLatin1Char('/') + MusicLibraryStore::kPlaylistsFileName);
        // Ids in either letter case.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toLower() : QByteArray();
    }

    // Looks among the user's own playlists only, so a deleted one gives no value.
    std::optional<Playlist> stored(const QUuid &id)
    {
        for (const Playlist &playlist : playlists().userPlaylists()) {
            if (playlist.id == id)
                return playlist;
        }
        return std::nullopt;
    }

    // Answers the open panel "Choose Artwork…" shows with `path`; whether
    // the choice stored artwork.
    bool chooseArtwork(const QString &path)
    {
        // Listens before the menu entry runs, so a choice that finishes quickly is not missed.
        QSignalSpy finished(&page().artworkChooser(), &PlaylistArtworkChooser::choiceFinished);
        EXPECT_TRUE(page().openActionsMenu());
        trigger(*page().actionsMenu(), "chooseArtwork");
        EXPECT_TRUE(QTest::qWaitFor([&] { return fixture->panels().kind() == QLatin1String("files"); }, 3000));
        EXPECT_EQ(fixture->panels().title(), QStringLiteral("Choose Playlist Artwork"));
        // Accepting the panel only hands over the path. The outcome comes later with
        // choiceFinished, whose first argument says whether artwork was stored, so the wait below
        // is needed even for a refused file.
        fixture->panels().accept({QUrl::fromLocalFile(path)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 3000));
        return !finished.isEmpty() && finished.first().first().toBool();
    }
};

TEST_F(PlaylistPageViewTest, EditsFollowTheStoredPlacesPastASongTheLibraryLost)
{
    ASSERT_TRUE(open());
    const QList<MacTrack> all = library().tracks();
    ASSERT_GE(all.size(), 6);
    // A, B, X, C, D, E.
    const Playlist playlist = create(QStringLiteral("Six"), all.mid(0, 6));
    const MacTrack x = all[2];
    // Takes the third song out of the library but not out of the stored playlist. The list copied
    // above still holds its record, which the checks below use.
    library().removeTracks({x.libraryID});
    const QString a = all[0].libraryID, b = all[1].libraryID, c = all[3].libraryID, d = all[4].libraryID,
                  e = all[5].libraryID;
    const auto rowIDs = [&] {
        QStringList ids;
        for (const MacTrack &track : page().rows())
            ids << track.libraryID;
        return ids;
    };
    VELMO_TRY_COMPARE(rowIDs(), QStringList({a, b, c, d, e}), 3000);
    EXPECT_EQ(harness.find(QStringLiteral("playlistPage.kind"))->property("text").toString(), "PLAYLIST");

    // Row 1 dropped on row 4, then "Move Down" on row 1.
    ASSERT_TRUE(dropText(row(3), a));
    VELMO_TRY_COMPARE(rowIDs(), QStringList({b, c, d, a, e}), 3000);
    ASSERT_TRUE(page().openTrackMenu(0));
    trigger(*page().trackMenu(), "moveDown");
    VELMO_TRY_COMPARE(rowIDs(), QStringList({c, b, d, a, e}), 3000);
    QStringList titles;
    // These are positions in the library list taken at the start, in the order C, B, D, A, E;
    // index 2 is the lost song and has no row.
    for (const int i : {3, 1, 4, 0, 5})
        titles << all[i].descriptor.title;
    VELMO_TRY_COMPARE(shownTitles(), titles, 3000);
    // The file keeps X where it was, now first.
    const QByteArray file = playlistsFile();
    // Traced through the stored list: A B X C D E becomes B X C D A E after the drop, and X C B D
    // A E once B moves below C. X itself was never moved.
    QList<qsizetype> places;
    for (const QString &id : {x.libraryID, c, b, d, a, e})
        places << file.indexOf(id.toLower().toUtf8());
    // A missing id would give -1. With the first place found and the places sorted, none of the
    // later ones can be -1, so this one check covers all six.
    EXPECT_NE(places.first(), -1);
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << file.toStdString();

    // E is shown at row 4 but stored at index 5. Removing it by its shown index would take out A
    // instead.
    ASSERT_TRUE(page().openTrackMenu(4));
    trigger(*page().trackMenu(), "removeFromPlaylist");
    VELMO_TRY_COMPARE(rowIDs(), QStringList({c, b, d, a}), 3000);
    QStringList storedIDs;
    for (const Track &track : stored(playlist.id)->tracks)
        storedIDs << track.stableID;
    EXPECT_EQ(storedIDs, QStringList({x.libraryID, c, b, d, a}));
}

TEST_F(PlaylistPageViewTest, ArtworkComesFromAnImageFileAndNeverFromAPipe)
{
    ASSERT_TRUE(open());
    const Playlist playlist = create(QStringLiteral("Covers"), library().tracks().mid(0, 2));
    row(0);
    // With no artwork of its own the playlist shows a cover taken from its tracks. The key is kept
    // to tell the chosen picture from it, and to see it come back after removal.
    const QString firstTrackCover = page().artworkKey();
    EXPECT_FALSE(firstTrackCover.isEmpty());

    QFile png(home.filePath(QStringLiteral("cover.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(test::solidImage({400, 400}, QColor(0xd8, 0x7a, 0x4a)));
    png.close();
    ASSERT_TRUE(chooseArtwork(png.fileName()));
    ASSERT_TRUE(stored(playlist.id)->artworkImageData);
    // An empty key would also differ from the first one, so the condition asks for a key that is
    // both present and new.
    VELMO_TRY_VERIFY(!page().artworkKey().isEmpty() && page().artworkKey() != firstTrackCover, 3000);
    VELMO_TRY_VERIFY(harness.find(QStringLiteral("playlistPage.artwork"))->property("showsImage").toBool(), 3000);

    // A pipe named like an image: no read, no hang, no change.
    const QString fifo = home.filePath(QStringLiteral("cover-pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Read after the chosen cover has been written, so any change the pipe caused would show in
    // the comparison.
    const QByteArray before = playlistsFile();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(chooseArtwork(fifo));
    // The time includes the panel opening and the choice finishing, so a reader stuck on the pipe
    // would go over it.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(playlistsFile(), before);

    ASSERT_TRUE(page().openActionsMenu());
    trigger(*page().actionsMenu(), "removeArtwork");
    EXPECT_FALSE(stored(playlist.id)->artworkImageData);
    // The stored value changes at once, while the page's key is given time to follow.
    VELMO_TRY_COMPARE(page().artworkKey(), firstTrackCover, 3000);
    ASSERT_TRUE(page().openActionsMenu());
    EXPECT_FALSE(page().actionsMenu()->entry(QStringLiteral("removeArtwork")));
}

TEST_F(PlaylistPageViewTest, DeletingLeavesForThePlaylistsAndTheDailyMixRefusesDrops)
{
    ASSERT_TRUE(open());
    const Playlist playlist = create(QStringLiteral("Gone Soon"), library().tracks().mid(0, 3));
    row(0);
    // Proves the id is in the file to begin with; otherwise its absence after the deletion would
    // mean nothing.
    ASSERT_TRUE(playlistsFile().contains(playlist.id.toString(QUuid::WithoutBraces).toUtf8()));
    ASSERT_TRUE(page().openActionsMenu());
    trigger(*page().actionsMenu(), "deletePlaylist");
    EXPECT_FALSE(stored(playlist.id));
    EXPECT_FALSE(playlistsFile().contains(playlist.id.toString(QUuid::WithoutBraces).toUtf8()));
    // create() chose the playlists section before opening the playlist, and that is where the
    // window must return to.
    VELMO_TRY_COMPARE(fixture->view().detailPage(), QStringLiteral("playlists"), 3000);

    // The daily mix comes first in the served list. It needs two tracks so that the first can be
    // dropped on the second, a move an owned playlist would accept.
    const Playlist daily = playlists().playlists().first();
    ASSERT_EQ(daily.id, dailyMixPlaylistID);
    ASSERT_GE(daily.tracks.size(), 2);
    fixture->model().openPlaylist(daily);
    QQuickItem *target = row(1);
    VELMO_TRY_COMPARE(harness.find(QStringLiteral("playlistPage.kind"))->property("text").toString(),
        QStringLiteral("LOCAL MIX"), 3000);
    EXPECT_FALSE(harness.find(QStringLiteral("playlistPage.actions"))->isVisible());
    const QList<MacTrack> before = page().rows();
    // The refusal has to show in both places: the event is not accepted, and the rows keep their
    // order.
    EXPECT_FALSE(dropText(target, before.first().libraryID));
    EXPECT_EQ(page().rows(), before);
}

TEST_F(PlaylistPageViewTest, ANameThatLooksLikeMarkupShowsAsTypedAndLoadsNothing)
{
    // A local server that the image address in the name points to; it would record a request if
    // the name were shown as rich text.
    test::FakeHttpServer server;
    const QString name = QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">").arg(server.port());
    ASSERT_TRUE(open());
    create(name, library().tracks().mid(0, 1));
    QQuickItem *shown = nullptr;
    VELMO_TRY_VERIFY((shown = harness.findIfAny(QStringLiteral("playlistPage.name"))), 3000);
    VELMO_TRY_COMPARE(shown->property("text").toString(), name, 3000);
    EXPECT_EQ(shown->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(harness.find(QStringLiteral("playlistPage.summary"))->property("text").toString(), page().summary());
    // Gives a load started by the page time to reach the server, so the empty request list is not
    // just read too early.
    QTest::qWait(300);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList());
}

TEST_F(PlaylistPageViewTest, TabFollowsTheReadingOrderAndKeysMoveThroughTheSongs)
{
    ASSERT_TRUE(open());
    const QList<MacTrack> songs = library().tracks().mid(0, 3);
    create(QStringLiteral("Keys"), songs);
    row(0);
    const QStringList order = harness.tabOrder();
    // This local list hides the fixture's page() for the rest of the test.
    const QStringList page {"playlistPage.back", "playlistPage.play", "playlistPage.shuffle", "playlistPage.send",
        "playlistPage.actions", "playlistPage.songKeys"};
    const qsizetype first = order.indexOf(page.first());
    ASSERT_GE(first, 0) << order.join(", ").toStdString();
    // Compares a run of the tab order, not just membership, so another control between two of
    // these would fail it.
    EXPECT_EQ(order.mid(first, page.size()), page) << order.join(", ").toStdString();

    harness.find(QStringLiteral("playlistPage.songKeys"))->forceActiveFocus();
    // With nothing chosen yet, the first press selects the first song and the second press moves
    // on to the next.
    harness.press(Qt::Key_Down);
    harness.press(Qt::Key_Down);
    EXPECT_EQ(fixture->model().selectedTrackIDs(), QSet<QString> {songs[1].libraryID});
    VELMO_TRY_VERIFY(test::ViewHarness::findUnder(row(1), QStringLiteral("playlistRow.focusRing"))->isVisible(), 2000);
    // Return plays the song the keys stopped at, not the first one of the playlist.
    harness.press(Qt::Key_Return);
    ASSERT_TRUE(fixture->player().currentTrack());
    EXPECT_EQ(fixture->player().currentTrack()->libraryID, songs[1].libraryID);
}

namespace {

// Reports a key and hands out a fixed one, so the flow runs without any stored secret. The
// coroutine finishes without waiting for anything.
class KeyedConfig : public AIConfig {
public:
    bool hasKey() const override { return true; }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        co_return std::optional<QString>(QStringLiteral("test-key"));
    }
};

} // namespace

TEST_F(PlaylistPageViewTest, CreateAIArtworkStoresTheGeneratedCoverAsThePlaylistArtwork)
{
    // Gemini on loopback; the flow's waits on a clock moved here.
    OnlineFeatures online(harness.defaults());
    // The network and the dialog get separate clocks, so moving the dialog's time forward cannot
    // set off a timeout of the request.
    test::ManualPlayerClock networkClock;
    NetworkSession session(online, networkClock);
    test::FakeGemini gemini;
    DirectGeminiTransport transport(session, gemini.baseUrl());
    KeyedConfig config;
    // This setting lives in the defaults, apart from the key that the config reports, so the test
    // turns it on itself.
    harness.defaults().set(AIConfig::kGeminiEnabledKey, true);
    CoverImageGenerator generator({harness.defaults(), config, transport});
    test::ManualPlayerClock sheetClock;
    GeneratedPlaylistCoverGenerator covers(generator, sheetClock);
    const QByteArray png = test::solidImage({1200, 900}, QColor(180, 60, 120), "PNG");
    // Prepared before the window opens, so the answer is ready when the dialog asks. The picture
    // travels as base64 text inside the JSON, in the form of a Gemini answer.
    gemini.answer(test::FakeHttpResponse::json(
        test::FakeGemini::candidateAnswer(QJsonArray {QJsonObject {{QStringLiteral("inlineData"),
            QJsonObject {{QStringLiteral("mimeType"), QStringLiteral("image/png")},
                {QStringLiteral("data"), QString::fromLatin1(png.toBase64())}}}}})));

    ASSERT_TRUE(open(&covers));
    const QList<MacTrack> all = library().tracks();
    ASSERT_GE(all.size(), 2);
    const Playlist playlist = create(QStringLiteral("Night Drive"), all.mid(0, 2));
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artwork.generate")), 3000);
    QQuickItem *button = harness.find(QStringLiteral("artwork.generate"));
    EXPECT_EQ(button->property("text").toString(), "Create AI Artwork");
    harness.click(button);
    // The dialog opens after its wait.
    const auto shownGenerate = [this] {
        QQuickItem *item = harness.findIfAny(QStringLiteral("generatedCoverDialog.generate"));
        return item && item->isVisible() ? item : nullptr;
    };
    // Stops just short of the 0.3 second wait and lets real events run, which shows that the
    // dialog does not open early. The next 0.01 completes the wait.
    sheetClock.advance(0.29);
    QTest::qWait(100);
    EXPECT_FALSE(shownGenerate());
    sheetClock.advance(0.01);
    VELMO_TRY_VERIFY(shownGenerate(), 3000);
    QQuickItem *generate = shownGenerate();
    EXPECT_EQ(covers.sheet()->concepts().first(), "Square music cover artwork for Night Drive");

    harness.click(generate);
    QQuickItem *preview = harness.find(QStringLiteral("generatedCoverDialog.preview"));
    // The picture shows in the dialog: the image element decoded it.
    VELMO_TRY_COMPARE(preview->property("status").toInt(), 1, 15000);
    EXPECT_EQ(preview->property("sourceSize").toSize(), QSize(1200, 900));
    harness.click(QStringLiteral("generatedCoverDialog.use"));
    VELMO_TRY_VERIFY(!shownGenerate(), 3000);
    // Closing the dialog sets off one more wait on the same clock. The test must see that timer
    // pending before it moves the time, or the step could pass before the timer exists and never
    // fire it.
    VELMO_TRY_VERIFY(sheetClock.pendingTimers() > 0, 15000);
    sheetClock.advance(0.35);

    // The expected bytes come from running the same conversion over the original picture, so the
    // stored artwork must be the converted JPEG and not the PNG that was received.
    const std::optional<QByteArray> jpeg = generatedCoverJPEG(png);
    ASSERT_TRUE(jpeg);
    VELMO_TRY_VERIFY(stored(playlist.id) && stored(playlist.id)->artworkImageData == jpeg, 3000);
    EXPECT_TRUE(covers.sheet()->error().isEmpty());
    // Previewing and storing share one answer; a second request would mean the picture had been
    // generated again.
    EXPECT_EQ(gemini.requests().size(), 1);
}
