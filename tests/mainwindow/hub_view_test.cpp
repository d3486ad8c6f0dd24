// The Hub in the main window on the private Xvfb: its cards, their drag, the
// pages they open and the window's requests.
#include "platform/user_defaults.h"
#include "tests/support/ai_radio_world.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/videos_world.h"
#include "tests/support/view_harness.h"
#include "velmo/aihub/mac_ai_mixes_view_model.h"
#include "velmo/aihub/mac_ai_radio_view_model.h"
#include "velmo/aihub/mac_videos_view_model.h"
#include "velmo/artists/mac_artist_video_service.h"
#include "velmo/hub/mac_hub_view_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Exercises the Hub in a loaded main window: opening its cards, going back, leaving it for other
// sections, and reordering cards by drag. Tests start with open(), which ends on a visible card
// grid and can first set up the views through a callback. Clicks and drags act on the QML items,
// and results are read from the visible items, the Hub's model and the stored defaults. Pages load
// after the click, so most steps wait for a named item before they go on.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));
// The defaults key under which the card order is saved, as card names joined by commas.
const QString kKey = QStringLiteral("mac.hub.card.order");

class HubViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    // What the pages of a Hub given its services are made over.
    std::unique_ptr<test::AIRadioWorld> radio;
    // These worlds are declared after the harness whose library they use and before the fixture
    // whose pages use them, so they outlive the pages and go before the library.
    std::unique_ptr<test::VideosWorld> videos;
    std::unique_ptr<test::MainWindowFixture> fixture;

    void TearDown() override
    {
        delete harness.window();
        fixture.reset();
    }

    // `prepare` runs on the window's views before the window loads.
    void open(const std::function<void(MainWindowView &)> &prepare = {})
    {
        // An ASSERT in here ends only open(), not the test that called it.
        ASSERT_TRUE(harness.importFixtureLibrary());
        fixture = std::make_unique<test::MainWindowFixture>(
            harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache()});
        // The callback must run before the window loads, so that the Hub already has its services
        // when its QML is created.
        if (prepare)
            prepare(fixture->view());
        ASSERT_TRUE(harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1280, 900}));
        harness.click(QStringLiteral("sidebar.Hub"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("hub.grid")); }, 5000));
    }

    // False for an item that does not exist as well as for a hidden one, so it can be polled while
    // pages are swapped.
    bool shown(const QString &name) const
    {
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible();
    }

    QStringList cards() const { return fixture->view().hubPage()->shownCards(); }

    // Gives the centre in scene coordinates, as the drags and drop events below are aimed at the
    // window and not at the item.
    QPointF centreOf(QQuickItem *item) const { return item->mapToScene({item->width() / 2, item->height() / 2}); }

    // Drags the card through the platform; `during` acts while the drag
    // runs, then it is cancelled, as when let go outside the window. True
    // when the drag began and ran `during`.
    bool dragCard(const QString &card, const std::function<void()> &during)
    {
        // The second argument reports that the drag has begun, which shows in the model as a
        // non-empty dragged card. Only then may `during` act.
        return harness.platformDrag(
            centreOf(harness.find(QStringLiteral("hubCard.") + card)).toPoint(),
            [&] { return !fixture->view().hubPage()->order()->dragged().isEmpty(); }, during);
    }
};

} // namespace

TEST_F(HubViewTest, CardsOpenTheirPagesAndBackReturnsToTheGrid)
{
    open();
    const struct {
        const char *card;
        const char *page;
    } cases[] = {
        {"hubCard.Mixes", "hub.standIn"},
        {"hubCard.Radio", "hub.standIn"},
        {"hubCard.Videos", "hub.standIn"},
        {"hubCard.News", "hub.standIn"},
        {"hubCard.velmo lytics", "analytics"},
        {"hubCard.Apple Music", "appleMusicPage"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.card);
        harness.click(QString::fromUtf8(entry.card));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QString::fromUtf8(entry.page)); }, 5000));
        EXPECT_FALSE(shown(QStringLiteral("hub.grid")));
        // The Apple Music page has the Hub's header, so its back button goes by another name than
        // that of the other pages.
        harness.click(QString::fromUtf8(entry.page) == "appleMusicPage" ? QStringLiteral("hubHeader.back")
                                                                        : QStringLiteral("pageHeader.back"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("hub.grid")); }, 5000));
        EXPECT_FALSE(fixture->view().showsAppleMusicPage());
    }

    // The sidebar's Hub brings the grid back from any page.
    harness.click(QStringLiteral("hubCard.News"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("hub.standIn")); }, 5000));
    harness.click(QStringLiteral("sidebar.Hub"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("hub.grid")); }, 5000));
}

TEST_F(HubViewTest, LeavingTheHubLetsItsPagesGo)
{
    open();
    harness.click(QStringLiteral("hubCard.velmo lytics"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("analytics")); }, 5000));
    harness.click(QStringLiteral("sidebar.Albums"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("albumsPage")); }, 5000));
    // Leaving the section releases the page's model, not just its item, so a later visit starts
    // afresh.
    EXPECT_EQ(fixture->view().hubPage()->page(), nullptr);

    // The Librarian opened over the Apple Music page leaves the section as it is.
    harness.click(QStringLiteral("sidebar.Hub"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("hub.grid")); }, 5000));
    harness.click(QStringLiteral("hubCard.Apple Music"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("appleMusicPage")); }, 5000));
    fixture->model().openLibrarian();
    ASSERT_EQ(fixture->model().detailPage(), DetailPage::librarian);
    // The Librarian takes over the detail area without a change of section, so the Apple Music
    // page has to step aside by itself and must not return with the Hub below.
    EXPECT_FALSE(fixture->view().showsAppleMusicPage());
    harness.click(QStringLiteral("sidebar.Hub"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("hub.grid")); }, 5000));
    EXPECT_FALSE(fixture->view().showsAppleMusicPage());
}

TEST_F(HubViewTest, ThePagesShowTheirOwnScreensOverTheModelsMadeForThem)
{
    // The worlds are made in here because they need the harness's library, which open() has filled
    // by the time it calls this.
    open([&](MainWindowView &view) {
        radio = std::make_unique<test::AIRadioWorld>(harness.library(), harness.defaults(), harness.artworkCache());
        radio->provide(harness.engine());
        videos = std::make_unique<test::VideosWorld>(harness.library(), harness.defaults(), QList<MacArtistVideo>());
        MacHubViewModel::Services services;
        // The factory may run long after this callback has returned. It reaches the worlds through
        // the test's members and uses no local of the callback, which would be gone by then. The
        // page gets the given parent as its owner.
        services.pages.mixes = [&](QObject *parent) {
            return new MacAIMixesViewModel(
                {radio->ai(), radio->intelligenceLibrary(), radio->player(), harness.artworkCache(), radio->gate(),
                    radio->coverGenerator(), radio->clock()},
                std::nullopt, parent);
        };
        services.pages.radio = [&](QObject *parent) {
            return new MacAIRadioViewModel(
                {radio->radio(), radio->player(), radio->ai(), radio->intelligenceLibrary(), harness.library(),
                    radio->covers(), harness.artworkCache(), radio->gate()},
                parent);
        };
        services.pages.videos = [&](QObject *parent) {
            return new MacVideosViewModel(
                {harness.library(), videos->videos(), videos->online(), videos->opener(), videos->site().baseUrl()},
                parent);
        };
        view.setHubServices(services);
    });
    const struct {
        const char *card;
        const char *page;
    } cases[] = {{"hubCard.Mixes", "aiMixes"}, {"hubCard.Radio", "aiRadio"}, {"hubCard.Videos", "videos"}};
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.card);
        harness.click(QString::fromUtf8(entry.card));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QString::fromUtf8(entry.page)); }, 5000));
        harness.click(QStringLiteral("pageHeader.back"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("hub.grid")); }, 5000));
    }
}

TEST_F(HubViewTest, AnAppleMusicSearchOpensItsPageOnceAndLaterVisitsShowTheGrid)
{
    open();
    fixture->model().setSearchScope(MacSearchScope::appleMusic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("appleMusicPage")); }, 5000));

    // Two rounds are needed: the second shows that the first return to the Hub did not set the old
    // search up to open the page again.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        harness.click(QStringLiteral("sidebar.Albums"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("albumsPage")); }, 5000));
        harness.click(QStringLiteral("sidebar.Hub"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("hub.grid")); }, 5000));
        EXPECT_FALSE(fixture->view().showsAppleMusicPage());
    }

    // A new search opens it again.
    fixture->model().setSearchScope(MacSearchScope::localLibrary);
    // Setting the scope it already has would be no change, so it goes through the local library
    // first to count as a new search.
    fixture->model().setSearchScope(MacSearchScope::appleMusic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("appleMusicPage")); }, 5000));
}

TEST_F(HubViewTest, DraggingACardOverAnotherMovesItAndOnlyTheHubsOwnDragsCount)
{
    open();
    QQuickItem *appleMusic = harness.find(QStringLiteral("hubCard.Apple Music"));
    // The drag is cancelled after the hover, so the reordering checked below comes from moving
    // over the card and not from a drop.
    ASSERT_TRUE(dragCard(QStringLiteral("Videos"),
        [&] { harness.dragTextOver(centreOf(appleMusic).toPoint(), QStringLiteral("Videos")); }));
    // Videos takes the place in front of Apple Music, and the cards it passed move back by one.
    VELMO_TRY_COMPARE(cards(), (QStringList {"Videos", "Apple Music", "Mixes", "Radio", "News", "velmo lytics"}), 5000);
    // The new order is saved as well, although the drag ended without a drop.
    EXPECT_EQ(harness.defaults().stringValue(kKey), "Videos,Apple Music,Mixes,Radio,News,velmo lytics");
    EXPECT_EQ(fixture->view().hubPage()->order()->dragged(), QString());
    // A drag is no click.
    EXPECT_TRUE(shown(QStringLiteral("hub.grid")));

    // A drag that leaves the window and is let go there is over as well.
    QString draggedDuring;
    // Nothing is hovered this time; the callback only records the dragged card, to prove that the
    // drag was really under way before it was let go.
    ASSERT_TRUE(
        dragCard(QStringLiteral("News"), [&] { draggedDuring = fixture->view().hubPage()->order()->dragged(); }));
    EXPECT_EQ(draggedDuring, "News");
    // Not fatal: what follows shows what a drag left behind would do.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture->view().hubPage()->order()->dragged().isEmpty(); }, 5000));

    // Plain text dragged in from elsewhere moves nothing.
    QQuickItem *mixes = harness.find(QStringLiteral("hubCard.Mixes"));
    QMimeData text;
    // The text is the name of a real card, so a Hub that went by the text alone would move News.
    // No drag of its own is running, and that has to decide.
    text.setText(QStringLiteral("News"));
    // Enter, move and drop are sent in the order of a real drag, straight to the window. sendEvent
    // returns when the event has been handled, so the order can be checked without a wait.
    QDragEnterEvent enter(centreOf(mixes).toPoint(), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(harness.window(), &enter);
    QDragMoveEvent move(
        centreOf(mixes).toPoint() + QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(harness.window(), &move);
    QDropEvent drop(
        centreOf(mixes).toPoint() + QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(harness.window(), &drop);
    EXPECT_EQ(cards(), (QStringList {"Videos", "Apple Music", "Mixes", "Radio", "News", "velmo lytics"}));
    EXPECT_EQ(harness.defaults().stringValue(kKey), "Videos,Apple Music,Mixes,Radio,News,velmo lytics");
}
