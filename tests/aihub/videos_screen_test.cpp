// The Videos screen on the private Xvfb over generated audio files, the real
// video service with its cache in the home folder and its lookups against a
// fake video site on loopback, and a recording opener.
#include "platform/online_features.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fixture_library.h"
#include "tests/support/hub_screen_driver.h"
#include "tests/support/qt_waits.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/videos_world.h"
#include "tests/support/view_harness.h"
#include "velmo/aihub/mac_videos_view_model.h"
#include "velmo/artists/mac_artist_video_service.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/library/mac_library.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kVideosView(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacVideosView.qml"));

test::FixtureAlbum album(const QString &artist)
{
    return {artist + QStringLiteral(" Album"), artist, 2020, {}, {artist + QStringLiteral(" Song")}};
}

class VideosScreenTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::VideosWorld> world;
    int lookupsStarted = 0;

    void TearDown() override
    {
        delete harness.window();
        world.reset();
    }

    bool load(const QList<MacArtistVideo> &cached, bool online)
    {
        if (!test::importFixtureLibrary(harness.library(),
                {album(QStringLiteral("Artist One")), album(QStringLiteral("The Night Owls")),
                    album(QStringLiteral("June Parade")), album(QStringLiteral("Various Artists"))}))
            return false;
        world = std::make_unique<test::VideosWorld>(harness.library(), harness.defaults(), cached);
        world->online().setEnabled(online);
        lookupsStarted = 0;
        QObject::connect(&world->videos(), &MacArtistVideoService::isWorkingChanged, world.get(),
            [this] { lookupsStarted += world->videos().isWorking() ? 1 : 0; });
        return harness.loadUrl(
                   kVideosView, {{QStringLiteral("model"), QVariant::fromValue(&world->view())}}, false, {1180, 900})
            != nullptr;
    }

    QQuickItem *shown(const QString &name) { return test::shownItem(harness, name); }

    QStringList tileNames() const
    {
        QStringList names;
        for (const QVariantMap &row : world->view().tiles()->rows())
            names.append(row.value(QStringLiteral("name")).toString());
        return names;
    }

    QString site() const { return world->site().baseUrl().toString(); }
};

} // namespace

// A cached video opens its watch page, an artist without one the site's
// search; the filter narrows the tiles as it is typed; showing the screen
// looks the artists up.
TEST_F(VideosScreenTest, TilesOpenTheVideoElseTheSearchAndFollowTheFilter)
{
    ASSERT_TRUE(load({test::VideosWorld::video(QStringLiteral("Artist One"), 1)}, true));
    EXPECT_EQ(tileNames(),
        QStringList({QStringLiteral("Artist One"), QStringLiteral("June Parade"), QStringLiteral("The Night Owls"),
            QStringLiteral("Various Artists")}));
    EXPECT_FALSE(shown(QStringLiteral("videos.offline")));
    // Shown: the artists without a fresh video are looked up.
    ASSERT_TRUE(world->site().waitForRequests(1));

    QQuickItem *artistOne = harness.find(QStringLiteral("videoTile.Artist One"));
    VELMO_TRY_VERIFY(artistOne->property("showsImage").toBool(), 10000);
    EXPECT_FALSE(harness.find(QStringLiteral("videoTile.The Night Owls"))->property("showsImage").toBool());
    EXPECT_EQ(harness.find(QStringLiteral("videoTile.The Night Owls"))->property("caption").toString(),
        MacVideosViewModel::kNoVideoCaption);

    harness.click(artistOne);
    harness.click(QStringLiteral("videoTile.The Night Owls"));
    EXPECT_EQ(world->opener().opened,
        QList<QUrl>({QUrl(site() + QStringLiteral("/watch?v=vid-1")),
            QUrl(site()
                + QStringLiteral("/results?search_query=The%20Night%20Owls%20official%20music%20video%20live%"
                                 "20performance%20interview"))}));

    harness.click(QStringLiteral("videos.search"));
    harness.type(QStringLiteral(" owl "));
    EXPECT_EQ(tileNames(), QStringList({QStringLiteral("The Night Owls")}));
    VELMO_TRY_VERIFY(!harness.findIfAny(QStringLiteral("videoTile.Artist One")), 5000);
    EXPECT_TRUE(shown(QStringLiteral("videoTile.The Night Owls")));
}

// Offline, only the note shows and nothing is looked up, not even when the
// switch comes back on while the screen shows.
TEST_F(VideosScreenTest, OfflineShowsOnlyTheNoteAndLooksNothingUp)
{
    ASSERT_TRUE(load({}, false));
    EXPECT_TRUE(shown(QStringLiteral("videos.offline")));
    EXPECT_EQ(harness.find(QStringLiteral("videos.offline.title"))->property("text").toString(),
        QStringLiteral("Online Features are off"));
    EXPECT_FALSE(shown(QStringLiteral("videos.searchRow")));
    EXPECT_FALSE(shown(QStringLiteral("videos.grid")));
    EXPECT_EQ(lookupsStarted, 0);

    world->online().setEnabled(true);
    // The row takes the note's place, the grid comes under it.
    VELMO_TRY_VERIFY(
        shown(QStringLiteral("videos.searchRow")) && harness.find(QStringLiteral("videos.grid"))->y() > 0, 5000);
    EXPECT_FALSE(shown(QStringLiteral("videos.offline")));
    EXPECT_EQ(lookupsStarted, 0);
    EXPECT_TRUE(world->site().requests().isEmpty());

    // "Refresh" looks up every artist the service looks up.
    harness.click(QStringLiteral("videos.refresh"));
    ASSERT_TRUE(world->site().waitForRequests(1));
}

// A cached video whose id could change the address opens the search.
TEST_F(VideosScreenTest, AnUnsafeIdOpensTheSearch)
{
    MacArtistVideo unsafe = test::VideosWorld::video(QStringLiteral("Artist One"), 1);
    unsafe.videoID = QStringLiteral("abc&list=x#t");
    ASSERT_TRUE(load({unsafe}, false));
    EXPECT_EQ(world->view().tiles()->rows().value(0).value(QStringLiteral("caption")).toString(),
        QStringLiteral("Artist One (Official Video)"));

    world->online().setEnabled(true);
    QQuickItem *tile = nullptr;
    VELMO_TRY_VERIFY(
        (tile = shown(QStringLiteral("videoTile.Artist One"))) && harness.find(QStringLiteral("videos.grid"))->y() > 0,
        5000);
    harness.click(tile);
    ASSERT_EQ(world->opener().opened.size(), 1);
    EXPECT_EQ(world->opener().opened[0].path(), QStringLiteral("/results"));
}
