// The Shelf in the main window on the private Xvfb, over a library of 20
// generated albums: the counter and the steps, clicks on the covers, the
// empty search, the focused album's texts, the covers' motion flags and the
// keys of the search field.
#include "tests/support/fixture_library.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/context_menus.h"
#include "velmo/browse/shelf_page_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmo;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// "Album 01" … "Album 20" by "Artist 01" …, one song each; the first has no
// year, the second 1999; every other one has a cover.
QList<test::FixtureAlbum> twentyAlbums()
{
    QList<test::FixtureAlbum> albums;
    for (int i = 1; i <= 20; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        albums << test::FixtureAlbum {QStringLiteral("Album ") + number, QStringLiteral("Artist ") + number,
            i == 1       ? 0
                : i == 2 ? 1999
                         : 2000 + i,
            i % 2 ? QStringLiteral("0x1b3a6b:0xe0a458") : QString(), {QStringLiteral("Song ") + number}};
    }
    return albums;
}

class ShelfViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;
    // Each frame of a glide reads 50 ms later.
    double now = 0;

    void TearDown() override
    {
        delete harness.window();
        fixture.reset();
    }

    MainWindowModel &model() { return fixture->model(); }
    ShelfPageModel &shelf() { return *fixture->view().pages()->shelf(); }

    QQuickWindow *open(QSize size = {1180, 860})
    {
        EXPECT_TRUE(test::importFixtureLibrary(harness.library(), twentyAlbums()));
        fixture = std::make_unique<test::MainWindowFixture>(
            harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache()});
        model().closeSettings();
        // Titles in order: "Album 01" first.
        model().setAlbumSort(MacAlbumSort::title);
        shelf().setClock([this] { return now += 0.05; });
        QQuickWindow *window = harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, size);
        if (window) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return shelf().coverSide() > 0; }, 5000));
        }
        return window;
    }

    QString text(const QString &name) { return harness.find(name)->property("text").toString(); }

    bool settled()
    {
        // A glide is a dozen frames; a loaded machine draws them slowly.
        return QTest::qWaitFor([this] { return !shelf().gliding(); }, 20000);
    }

    // The stage's point `dx` right of its centre.
    QPoint onStage(double dx)
    {
        QQuickItem *stage = harness.find(QStringLiteral("shelf.stage"));
        EXPECT_TRUE(test::ViewHarness::settle(stage)) << "the stage never settled";
        return stage->mapToScene(QPointF(stage->width() / 2 + dx, stage->height() / 2)).toPoint();
    }
};

} // namespace

TEST_F(ShelfViewTest, TheCounterReadsOverSixteenAndRightStepsToTheLast)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(text("shelf.counter"), "1 of 16");
    EXPECT_FALSE(harness.find(QStringLiteral("shelf.previous"))->isEnabled());
    // The first cover stands at the stage's centre.
    QQuickItem *first = harness.find(QStringLiteral("shelf.cover.0"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    const QPointF centre = first->mapToItem(
        harness.find(QStringLiteral("shelf.stage")), QPointF(first->width() / 2, first->height() / 2));
    EXPECT_NEAR(centre.x(), harness.find(QStringLiteral("shelf.stage"))->width() / 2, 0.5);

    harness.find(QStringLiteral("shelfPage"))->forceActiveFocus();
    // The first glide frame by frame; the others are driven by the test.
    harness.press(Qt::Key_Right);
    ASSERT_TRUE(settled());
    for (int i = 1; i < 20; ++i) {
        harness.press(Qt::Key_Right);
        while (shelf().gliding())
            shelf().advanceGlide();
    }
    EXPECT_EQ(text("shelf.counter"), "16 of 16");
    EXPECT_FALSE(harness.find(QStringLiteral("shelf.next"))->isEnabled());
    EXPECT_EQ(text("shelf.focusedTitle"), "Album 16");
    harness.press(Qt::Key_Left);
    ASSERT_TRUE(settled());
    EXPECT_EQ(text("shelf.counter"), "15 of 16");
}

// A window on a 1280 × 720 screen: the covers make room, so that the focused
// album's title and buttons show above the player bar without scrolling.
TEST_F(ShelfViewTest, OnAShortWindowTheFocusedAlbumShowsWithoutScrolling)
{
    ASSERT_TRUE(open({1280, 690}));
    QQuickItem *page = harness.find(QStringLiteral("shelfPage"));
    ASSERT_TRUE(page);
    const double pageBottom = page->mapToScene(QPointF(0, page->height())).y();
    for (const char *name : {"shelf.focusedTitle", "shelf.focusedDetail", "shelf.play", "shelf.viewAlbum"}) {
        QQuickItem *item = harness.find(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_LE(item->mapToScene(QPointF(0, item->height())).y(), pageBottom) << name;
    }
    EXPECT_GE(shelf().coverSide(), 150);
}

TEST_F(ShelfViewTest, AClickOpensTheCentredCoverAndGlidesToAnother)
{
    ASSERT_TRUE(open());
    const MacAlbum first = model().filteredAlbums().first();
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, onStage(0));
    ASSERT_TRUE(model().browseDestination());
    EXPECT_EQ(model().browseDestination()->id, first.key);
    EXPECT_FALSE(shelf().gliding());

    model().closeBrowseDestination();
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("shelf.stage")), 3000);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, onStage(shelf().firstOffset()));
    EXPECT_FALSE(model().browseDestination());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(model().browseDestination());
    EXPECT_EQ(text("shelf.counter"), "2 of 16");

    // A right click on a side cover opens its menu and moves nothing.
    const QString third = model().filteredAlbums().at(2).key;
    QTest::mouseClick(harness.window(), Qt::RightButton, {}, onStage(shelf().firstOffset()));
    EXPECT_FALSE(shelf().gliding());
    EXPECT_EQ(shelf().position(), 1);
    QQuickItem *host = harness.find(QStringLiteral("contextMenuHost"))->property("item").value<QQuickItem *>();
    ASSERT_TRUE(host);
    QObject *popup = host->findChild<QObject *>(QStringLiteral("albumMenu"));
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 5000));
    QQuickItem *pin = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pin = harness.findIfAny(QStringLiteral("contextMenu.pin"));
            return pin && pin->isVisible() && pin->height() > 0;
        },
        5000));
    harness.click(pin);
    EXPECT_EQ(harness.library().pinnedAlbumKeys(), QStringList {third});
}

TEST_F(ShelfViewTest, ASearchThatMatchesNothingLeavesTheQuickActions)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(harness.find(QStringLiteral("shelf.navigator"))->isVisible());
    EXPECT_TRUE(harness.find(QStringLiteral("shelf.sendAction"))->isVisible());
    fixture->view().setSearchText(QStringLiteral("zzqx"));
    VELMO_TRY_VERIFY(harness.find(QStringLiteral("shelf.empty"))->isVisible(), 3000);
    EXPECT_EQ(text("shelf.empty.title"), "No albums found");
    EXPECT_TRUE(harness.find(QStringLiteral("shelf.shuffle"))->isVisible());
    EXPECT_TRUE(harness.find(QStringLiteral("shelf.addMusic"))->isVisible());
    EXPECT_FALSE(harness.find(QStringLiteral("shelf.sendAction"))->isVisible());
    EXPECT_FALSE(harness.find(QStringLiteral("shelf.navigator"))->isVisible());
    EXPECT_FALSE(harness.find(QStringLiteral("shelf.focused"))->isVisible());
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("shelf.cover.0")));
}

TEST_F(ShelfViewTest, TheYearFollowsTheArtistOnlyWhenThereIsOne)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(text("shelf.focusedTitle"), "Album 01");
    EXPECT_EQ(text("shelf.focusedDetail"), "Artist 01");
    harness.click(QStringLiteral("shelf.next"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(text("shelf.focusedDetail"), QStringLiteral("Artist 02 \u00b7 1999"));
}

TEST_F(ShelfViewTest, OnlyTheCurrentAlbumsCoverMayMoveAndPlay)
{
    ASSERT_TRUE(open());
    const MacAlbum third = model().filteredAlbums().at(2);
    fixture->player().play(third.tracks.first(), third.tracks, std::nullopt);
    VELMO_TRY_VERIFY(fixture->player().isPlaying(), 5000);
    for (int i = 0; i <= 4; ++i) {
        QQuickItem *artwork = harness.find(QStringLiteral("shelf.artwork.%1").arg(i));
        ASSERT_TRUE(artwork);
        VELMO_TRY_COMPARE(artwork->property("isPlaying").toBool(), i == 2, 3000);
        EXPECT_EQ(artwork->property("motionAllowed").toBool(), i == 2) << i;
    }
    fixture->player().togglePlayPause();
    VELMO_TRY_VERIFY(!harness.find(QStringLiteral("shelf.artwork.2"))->property("isPlaying").toBool(), 3000);
    EXPECT_TRUE(harness.find(QStringLiteral("shelf.artwork.2"))->property("motionAllowed").toBool());
}

TEST_F(ShelfViewTest, ArrowKeysInTheSearchFieldMoveItsCursorNotTheShelf)
{
    ASSERT_TRUE(open());
    harness.find(QStringLiteral("shelfPage"))->forceActiveFocus();
    harness.press(Qt::Key_Right);
    ASSERT_TRUE(settled());
    ASSERT_EQ(shelf().focusedIndex(), 1);

    QQuickItem *field = harness.find(QStringLiteral("toolbar.searchField"));
    harness.click(field);
    // Matches every album: the list stays as it was.
    harness.type(QStringLiteral("Album"));
    VELMO_TRY_VERIFY(field->hasActiveFocus(), 3000);
    harness.press(Qt::Key_Left);
    harness.press(Qt::Key_Left);
    harness.press(Qt::Key_Right);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 4);
    EXPECT_FALSE(shelf().gliding());
    EXPECT_EQ(shelf().focusedIndex(), 1);
    EXPECT_EQ(shelf().position(), 1);
}

// The pointer's velocity at release carries the row on: half a second of it.
TEST_F(ShelfViewTest, AFlingCarriesTheRowByThePointersLastVelocity)
{
    EXPECT_TRUE(test::importFixtureLibrary(harness.library(), twentyAlbums()));
    fixture = std::make_unique<test::MainWindowFixture>(
        harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache()});
    ShelfPageModel &page = shelf();
    page.setClock([this] { return now += 0.04; });
    page.setAlbums(model().filteredAlbums());
    page.appear();
    page.setStageSize(1000, 500);
    ASSERT_DOUBLE_EQ(page.firstOffset(), 190.96);

    // 100 pt each 40 ms, released moving: over the last 80 ms, 1,250 pt/s, so
    // 625 pt ahead, which carries 0.65 of a cover past the pointer's 1.05.
    page.press({500, 200});
    page.move({400, 200});
    page.move({300, 200});
    page.release({300, 200});
    EXPECT_EQ(page.motion().glideTarget(), 2);

    // The same way, held still before the release: no carry.
    while (page.gliding())
        page.advanceGlide();
    page.press({500, 200});
    page.move({400, 200});
    page.move({300, 200});
    page.move({300, 200});
    page.move({300, 200});
    page.release({300, 200});
    EXPECT_EQ(page.motion().glideTarget(), 3);
}
