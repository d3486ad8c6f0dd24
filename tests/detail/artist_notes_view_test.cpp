// The artist notes in the main window on the private Xvfb, over the fixture
// library and the real notes service whose sources are Deezer and Wikipedia
// fakes on loopback: the artist page's biography, header photo and
// backdrop, the About companion's biography, an Artists tile's portrait, and
// the offline texts.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fixture_library.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "tests/support/view_harness.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/artists/artist_notes_sources.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/browse/artist_tiles_model.h"
#include "velmo/browse/mac_artist_crop_analyzer.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/detail/about_artist_companion_model.h"
#include "velmo/detail/about_companion.h"
#include "velmo/detail/mac_album_companion_registry.h"
#include "velmo/detail/mac_album_detail_model.h"
#include "velmo/detail/mac_artist_detail_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/online/online_endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

// Runs the main window against a loopback server that plays both Deezer and Wikipedia, so the
// notes travel the whole path from HTTP answer to QML text. The fixture's constructor registers
// the answers, load() imports the library and wires the shared services into the window, and the
// open helpers bring up a page and wait for its notes. The tests then compare item texts and
// artwork keys, and read the server's request log to see what was fetched. load() must succeed
// before an open helper is used, because they work on the fixture it creates.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));
const QString kArtist = QStringLiteral("Night Owls");
const QString kBiography = QStringLiteral("Night Owls are an English indie band formed in Bristol in 2014.");

// Both services get the same base, so one server can answer for both and its log holds the
// requests to either. The trailing slash is stripped before the base is stored.
OnlineEndpoints notesEndpointsAt(const QUrl &base)
{
    OnlineEndpoints::Addresses addresses;
    addresses.deezer = base.toString(QUrl::StripTrailingSlash);
    addresses.wikipedia = addresses.deezer;
    return OnlineEndpoints(addresses);
}

// A missing item reads as empty text, so a comparison made before QML has created the item
// mismatches instead of dereferencing null.
QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

// Holds the real notes service and its network parts as members, since the window built in load()
// keeps using them through pointers until TearDown().
class ArtistNotesViewTest : public test::TempHomeTest {
protected:
    // The body runs after the members below are initialised, so the server already has its base
    // URL and the photo bytes exist when the routes are registered.
    ArtistNotesViewTest()
    {
        // The search answer points back at this server, so following the picture address lands on
        // the image route registered below.
        const QString picture = server.baseUrl().toString() + QStringLiteral("/images/artist/owls/1000x1000.jpg");
        const QJsonObject deezer {{QStringLiteral("data"),
            QJsonArray {QJsonObject {{QStringLiteral("name"), kArtist}, {QStringLiteral("picture_xl"), picture}}}}};
        server.route("GET", "/search/artist", FakeHttpResponse::json(QJsonDocument(deezer).toJson()));
        server.route("GET", "/images/artist/owls/1000x1000.jpg", FakeHttpResponse::image(photo, "image/jpeg"));
        // The title equals the artist's name, and the route's last path part is that name with an
        // underscore for the space.
        const QJsonObject summary {{QStringLiteral("type"), QStringLiteral("standard")},
            {QStringLiteral("title"), kArtist}, {QStringLiteral("description"), QStringLiteral("English band")},
            {QStringLiteral("extract"), kBiography}};
        server.route(
            "GET", "/api/rest_v1/page/summary/Night_Owls", FakeHttpResponse::json(QJsonDocument(summary).toJson()));
    }

    void TearDown() override
    {
        // The window goes first: its QML was given a pointer to the fixture's view, which the next
        // line destroys.
        delete harness.window();
        fixture.reset();
    }

    // Returns false when the import or the window fails. The switch is set before the fixture
    // exists, so the models start out with the wanted online state rather than seeing it change.
    bool load(bool onlineEnabled)
    {
        online.setEnabled(onlineEnabled);
        if (!test::importFixtureLibrary(harness.library()))
            return false;
        test::MainWindowFixtureOptions options;
        options.artworkCache = &cache;
        options.albumCompanions = &companions;
        options.online = &online;
        options.artistNotes = &notes;
        options.cropAnalyzer = &cropAnalyzer;
        options.portraits = &portraits;
        fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults(), options);
        // The About services need the fixture's navigation requests, so they are filled in after
        // the fixture is built, and registered before the window loads.
        AboutCompanionServices about;
        about.library = &harness.library();
        about.online = &online;
        about.defaults = &harness.defaults();
        about.artworkCache = &cache;
        about.notes = &notes;
        about.navigation = &fixture->navigationRequests();
        registerAboutCompanion(companions, about);
        QQuickWindow *window = harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1280, 900});
        if (!window)
            return false;
        fixture->model().closeSettings();
        return true;
    }

    // The summary is dereferenced unchecked, so the artist must be in the imported library. The
    // notes headline appearing is the sign that the page is up.
    void openArtist()
    {
        fixture->model().openArtist(*harness.library().artistSummary(kArtist));
        VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artistPage.notesHeadline")), 5000);
    }

    // The album page has to exist before its companion mode can be set, hence the first wait; the
    // second waits for the companion's own text item.
    void openAboutBesideTheAlbum()
    {
        for (const MacAlbum &album : harness.library().albums()) {
            if (album.artist == kArtist)
                fixture->model().openAlbum(album);
        }
        VELMO_TRY_VERIFY(fixture->view().albumPage() != nullptr, 5000);
        fixture->view().albumPage()->setCompanionMode(MacAlbumCompanionMode::about);
        VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("aboutCompanion.notesText")), 5000);
    }

    // The same bytes are served as the artist's picture and later remembered in the cache to work
    // out the expected artwork key.
    const QByteArray photo = test::solidImage({96, 96}, QColor(180, 60, 40), "JPEG");
    test::ViewHarness harness;
    test::FakeHttpServer server;
    // Declaration order matters from here: the session takes the switch and the clock, the
    // endpoints take the server's address, and the sources take both session and endpoints.
    OnlineFeatures online {harness.defaults()};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    OnlineEndpoints endpoints = notesEndpointsAt(server.baseUrl());
    ArtistNotesSources sources {session, endpoints};
    // The two fetchers capture this and reach the sources only when the service calls them.
    ArtistNotesService notes {
        {ArtistNotesService::standardDirectory(), [this](QString artist) { return sources.fetchDeezerPhoto(artist); },
            [this](QString artist) { return sources.fetchWikipediaBiography(artist); }}};
    ArtistPortraitStore portraits {&notes, &session};
    MacArtistCropAnalyzer cropAnalyzer;
    MacArtworkImageCache cache;
    MacAlbumCompanionRegistry companions;
    std::unique_ptr<test::MainWindowFixture> fixture;
};

TEST_F(ArtistNotesViewTest, TheNotesShowOnTheArtistPageBesideAnAlbumAndOnTheArtistsTile)
{
    ASSERT_TRUE(load(true));
    openArtist();
    VELMO_TRY_COMPARE(textOf(harness.findIfAny(QStringLiteral("artistPage.biography"))), kBiography, 10000);
    MacArtistDetailModel *page = fixture->view().artistPage();
    // Remembering the served bytes yields their key, so equal keys show that the header uses the
    // downloaded photo without comparing pixels.
    const QString photoKey = cache.remember(photo);
    VELMO_TRY_COMPARE(page->artwork()->artworkKey(), photoKey, 5000);
    VELMO_TRY_VERIFY(harness.find(QStringLiteral("artistPage.backdrop"))->property("active").toBool(), 5000);

    openAboutBesideTheAlbum();
    VELMO_TRY_COMPARE(textOf(harness.find(QStringLiteral("aboutCompanion.notesText"))), kBiography, 5000);
    // One search and one download served the page, its header and the companion.
    int searches = 0;
    // Only the search path is counted; the image and summary requests are in the same log but do
    // not add to the sum.
    for (const test::RecordedRequest &request : server.requests())
        searches += request.path == "/search/artist" ? 1 : 0;
    EXPECT_EQ(searches, 1);

    fixture->model().closeBrowseDestination();
    fixture->model().selectSection(MacLibrarySection::artists);
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("artist.") + kArtist), 5000);
    ArtistTilesModel *tiles = fixture->view().pages()->artists();
    // The tile is looked up by name, so the test does not depend on the order of the artists. A
    // miss gives -1, which the assertion stops before it is used as an index.
    const int row = [&] {
        for (int each = 0; each < tiles->rowCount(); ++each) {
            if (tiles->data(tiles->index(each), ArtistTilesModel::nameRole).toString() == kArtist)
                return each;
        }
        return -1;
    }();
    ASSERT_GE(row, 0);
    // The role is read again while polling, because the portrait may reach the tile after the tile
    // itself is there.
    VELMO_TRY_COMPARE(tiles->data(tiles->index(row), ArtistTilesModel::artworkKeyRole).toString(), photoKey, 5000);
}

TEST_F(ArtistNotesViewTest, OfflineWithNothingCachedTheOfflineTextsShow)
{
    ASSERT_TRUE(load(false));
    openArtist();
    VELMO_TRY_COMPARE(textOf(harness.find(QStringLiteral("artistPage.notesHeadline"))),
        QStringLiteral("Artist Notes are offline"), 5000);
    openAboutBesideTheAlbum();
    VELMO_TRY_COMPARE(textOf(harness.find(QStringLiteral("aboutCompanion.notesText"))),
        QStringLiteral("Online Features are off and no cached artist note is available."), 5000);
    // The routes are registered here too and would have answered, so an empty log shows that the
    // texts came up without a request.
    EXPECT_TRUE(server.requests().isEmpty());
}
