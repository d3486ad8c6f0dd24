// The "Find Album Artwork" sheet over a real library ("Mix" by "Band", three
// generated tracks), with iTunes, MusicBrainz and the Cover Art Archive on
// one loopback fake: opening it from the album menu and the album page, its
// searches, the chosen cover's way into the library, its failures, its
// lifetimes and the online switch.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "tests/online/fake_catalogue.h"
#include "tests/support/fixture_library.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/view_harness.h"
#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/context_menus.h"
#include "velmo/detail/mac_album_detail_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/music_brainz_request_gate.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/tools/artwork_search_sheet_model.h"
#include "velmo/tools/artwork_search_sheet_presenter.h"
#include "velmo/tools/remote_image_provider.h"

#include <QHostAddress>
#include <QMutex>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace velmo;
using test::FakeCatalogue;
using test::FakeHttpResponse;
using test::RecordedRequest;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));
// The sheet asks for the first path to show a result and for the second once a cover is chosen.
// Tests replace the answer to one of them with serve() or look for it among the requests, so both
// must match the addresses the fake catalogue gives for "Mix".
const QByteArray kThumbPath = "/img/Mix/200x200bb.jpg";
const QByteArray kFullPath = "/img/Mix/600x600bb.jpg";
// Upper limit for waits on asynchronous work. It must stay well above the longest answer delay a
// test sets, which is 3000 ms.
constexpr int kWait = 10'000;

// The 4:3 shape matters: a stored cover of 1600 × 1600 can then only come from squaring, not from
// plain scaling. The static keeps the PNG encoding to one run per process.
QByteArray largeCover()
{
    static const QByteArray png = test::solidImage({4000, 3000}, QColor(0x2a, 0x6f, 0xb0));
    return png;
}

// What ffprobe reads of an image: "codec,width,height".
QString probed(const QByteArray &image)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cover"));
    QFile file(path);
    // A failed write gives an empty string, which matches no expected size, so the caller's
    // comparison fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return {};
    // Closing flushes the buffered bytes, which ffprobe must find when it opens the file as a
    // separate process.
    file.close();
    QProcess ffprobe;
    // "csv=p=0" leaves out the section name, so a JPEG reads "mjpeg,1600,1600" and not
    // "stream,mjpeg,1600,1600". If ffprobe cannot run, the output is empty and the comparison
    // fails.
    ffprobe.start(QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", path});
    ffprobe.waitForFinished(30'000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

// The row counts through the whole entries() list, since trigger() takes a position and not an id.
// The result is -1 without a match; callers assert that entry() finds the id before they ask for
// its row.
int rowOf(const ContextMenuModel &menu, const QString &id)
{
    for (qsizetype row = 0; row < menu.entries().size(); ++row) {
        if (menu.entries()[row].id == id)
            return int(row);
    }
    return -1;
}

} // namespace

// Wires real services to one loopback server. A request goes from a sheet through the client and
// session to the server's handler, which answers from the overrides first and the catalogue
// otherwise. Tests either build a bare sheet with model() or open the whole window with
// openMainWindow() followed by findFromAlbumMenu(). Results are judged from what the server was
// asked and from the covers the library holds.
class ArtworkSearchSheetTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        // A failed assertion here keeps the test body from running, but TearDown still runs, so it
        // has to cope with a fixture and presenter that were never made.
        ASSERT_TRUE(test::importFixtureLibrary(harness.library(),
            {{QStringLiteral("Mix"), QStringLiteral("Band"), 2020, QString(), {"One", "Two", "Three"}}}));
        ASSERT_EQ(harness.library().albums().size(), 1);
        album = harness.library().albums().first();
        // Other tests' covers may lie beside the shared media files.
        initialCover = storedCover();
        const FakeCatalogue::Album mix {QStringLiteral("Mix"), QStringLiteral("Band"), 2020, {}};
        // The key is the artist, a space and the title, which is the query the sheet opens with
        // for this album. The other three albums are reachable only by typing their titles.
        catalogue.albumsByTerm[QStringLiteral("Band Mix")] = {mix};
        catalogue.albumsByArtist[QStringLiteral("Band")] = {mix};
        catalogue.albumsByTerm[QStringLiteral("Blue Shore")]
            = {{QStringLiteral("Blue Shore"), QStringLiteral("Sea"), 2001, {}}};
        catalogue.albumsByTerm[QStringLiteral("Red Hill")]
            = {{QStringLiteral("Red Hill"), QStringLiteral("Rock"), 1990, {}}};
        catalogue.albumsByTerm[QStringLiteral("Green Vale")]
            = {{QStringLiteral("Green Vale"), QStringLiteral("Folk"), 1975, {}}};
        serve(kThumbPath, FakeHttpResponse::image(test::solidImage({200, 200}, Qt::red)));
        serve(kFullPath, FakeHttpResponse::image(largeCover()));
        server.setHandler([this](const RecordedRequest &request) {
            // Tests change the overrides, the delays and the catalogue while the server is
            // running, so the whole answer is put together under the lock.
            QMutexLocker lock(&mutex);
            // The default argument is evaluated even when an override exists, so the catalogue is
            // consulted for every request.
            FakeHttpResponse response = overrides.value(request.path, catalogue.answer(request));
            // Full decoding turns "Blue%20Shore" into "Blue Shore", the form delay() stores. A
            // target without "?" is parsed whole, because indexOf gives -1 and mid starts at 0; an
            // image path then yields no term and no extra delay.
            const QString term = QUrlQuery(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)))
                                     .queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            // The longer delay wins and they are not added: a response with 400 ms of its own and
            // no delay for its term still takes 400 ms.
            response.delayMs = std::max(response.delayMs, delays.value(term, 0));
            return response;
        });
        RemoteImageProvider::install(harness.engine(), session);
    }

    void TearDown() override
    {
        // The order follows who points at whom. The presenter holds the library, the client and a
        // way to the window, so it goes first; the window was given the fixture's view, so it goes
        // before the fixture. Both resets do nothing in tests that opened no window.
        presenter.reset();
        delete harness.window();
        fixture.reset();
        test::TempHomeTest::TearDown();
    }

    // Replaces the answer for this exact path from the next request on; the query part of the
    // target plays no role. A later call for the same path wins.
    void serve(const QByteArray &path, const FakeHttpResponse &response)
    {
        QMutexLocker lock(&mutex);
        overrides.insert(path, response);
    }

    // Holds back each request whose "term" equals this text. Zero lifts an earlier delay, because
    // the handler takes the maximum.
    void delay(const QString &term, int ms)
    {
        QMutexLocker lock(&mutex);
        delays.insert(term, ms);
    }

    // Some tests skip a number of lines taken from server.requests().size(), so they rely on one
    // line per request, in the same order.
    QStringList asked() const { return test::describeRequests(server.requests()); }

    // Counts since the server started, so a test that has already fetched the path must subtract
    // an earlier count.
    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    static QStringList titles(ArtworkSearchSheetModel &sheet)
    {
        QStringList list;
        for (const ArtworkCandidate &candidate : sheet.results()->candidates())
            list << candidate.title;
        return list;
    }

    // The null third service is the artwork cache, which only the presenter's sheets get here.
    ArtworkSearchSheetModel::Services sheetServices() { return {&harness.library(), &client, nullptr}; }

    std::unique_ptr<ArtworkSearchSheetModel> model(const MacAlbum &of)
    {
        return std::make_unique<ArtworkSearchSheetModel>(of, sheetServices());
    }

    // The main window with the presenter behind its album menu.
    void openMainWindow()
    {
        // The fixture must exist before the page loads, because its view is passed as an initial
        // property.
        fixture = std::make_unique<test::MainWindowFixture>(
            harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache()});
        ASSERT_TRUE(harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 800}));
        fixture->model().closeSettings();
        presenter = std::make_unique<ArtworkSearchSheetPresenter>(ArtworkSearchSheetPresenter::Services {
            {&harness.library(), &client, &harness.artworkCache()}, [this] { return harness.window(); }});
        // Puts the sheet's opening action behind the menus; findFromAlbumMenu() depends on this
        // having run.
        presenter->fill(fixture->menus().actions());
    }

    // "Find Album Artwork…" of the album menu.
    void findFromAlbumMenu()
    {
        AlbumMenuModel &menu = *fixture->menus().albumMenu();
        menu.open(album);
        const ContextMenuEntry *entry = menu.entry(QStringLiteral("findArtwork"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->text, QStringLiteral("Find Album Artwork\u2026"));
        EXPECT_EQ(entry->symbol, QStringLiteral("photo.badge.magnifyingglass"));
        menu.trigger(rowOf(menu, QStringLiteral("findArtwork")));
    }

    bool visible(const QString &name) const
    {
        // An item that does not exist counts as not visible, so the tests can poll for items the
        // page has not created yet or has already removed.
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible();
    }

    // The cover every track of the album names; empty unless they name one.
    QByteArray storedCover()
    {
        QByteArray cover;
        for (const MacTrack &track : harness.library().tracks()) {
            const QByteArray bytes = track.artworkData ? track.artworkData->bytes() : QByteArray();
            // Each track is compared with the one before it. Covers X, X, Y give an empty result
            // at the third track, and so does a single track without a cover, which means a partly
            // stored cover never passes as stored.
            if (bytes.isEmpty() || (!cover.isEmpty() && bytes != cover))
                return {};
            cover = bytes;
        }
        return cover;
    }

    // Members are built in this order and destroyed in reverse. The session needs the online
    // switch and the clock, the endpoints need the address of the running server, and the client
    // needs the session, endpoints and gate, so these lines cannot be reordered freely.
    test::ViewHarness harness;
    OnlineFeatures online {harness.defaults()};
    SystemPlayerClock clock;
    NetworkSession session {online, clock};
    test::FakeHttpServer server;
    OnlineEndpoints endpoints {{server.baseUrl().toString() + QLatin1Char('/'), server.baseUrl().toString(),
        server.baseUrl().toString(), server.baseUrl().toString(), server.baseUrl().toString(), server.baseUrl().host(),
        QStringLiteral("tests@velmo.invalid")}};
    MusicBrainzRequestGate gate {session};
    ArtworkService::Client client {session, endpoints, gate};
    FakeCatalogue catalogue;
    // Guards the overrides, the delays and the catalogue once the handler is set.
    QMutex mutex;
    QHash<QByteArray, FakeHttpResponse> overrides;
    QHash<QString, int> delays;
    // A copy taken before any cover is stored. It does not follow the library, so tests that need
    // the album after a save fetch it again.
    MacAlbum album;
    QByteArray initialCover;
    std::unique_ptr<test::MainWindowFixture> fixture;
    std::unique_ptr<ArtworkSearchSheetPresenter> presenter;
};

// The album menu opens the sheet over the main window with its spinner; one
// result shows with its thumbnail; clicking it squares the 4000 × 3000
// image into one 1600-pixel JPEG on all three tracks, asks MusicBrainz
// nothing and closes the sheet. The album page's menu opens the same sheet.
TEST_F(ArtworkSearchSheetTest, AChosenCoverIsSquaredStoredAndClosesTheSheet)
{
    openMainWindow();
    findFromAlbumMenu();
    VELMO_TRY_VERIFY(presenter->model(), kWait);
    EXPECT_EQ(presenter->model()->query(), QStringLiteral("Band Mix"));
    // Checked without a wait, since the spinner goes as soon as the opening search returns.
    EXPECT_TRUE(visible(QStringLiteral("artworkSearch.spinner")));
    EXPECT_EQ(harness.find(QStringLiteral("artworkSearch.subtitle"))->property("text"),
        QStringLiteral("Choose the exact cover for Mix."));

    VELMO_TRY_VERIFY(visible(QStringLiteral("artworkSearch.result.0")), kWait);
    EXPECT_FALSE(visible(QStringLiteral("artworkSearch.spinner")));
    EXPECT_EQ(presenter->model()->results()->rowCount(), 1);
    EXPECT_FALSE(harness.findIfAny(QStringLiteral("artworkSearch.result.1")));
    QQuickItem *thumbnail = harness.find(QStringLiteral("artworkSearch.thumbnail.0"));
    VELMO_TRY_COMPARE(thumbnail->property("status").toInt(), 1 /* Image.Ready */, kWait);
    EXPECT_TRUE(thumbnail->property("source").toString().startsWith(QStringLiteral("image://remote/")));
    EXPECT_EQ(harness.find(QStringLiteral("artworkSearch.result.0"))->property("accessibleName"),
        QStringLiteral("Mix, Band"));
    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList());

    harness.click(QStringLiteral("artworkSearch.result.0"));
    // The presenter drops its model when the sheet closes, so a null model stands for a closed
    // sheet in these tests.
    VELMO_TRY_VERIFY(!presenter->model(), kWait);
    EXPECT_FALSE(asked().join(u'\n').contains(QStringLiteral("musicbrainz")));
    const QByteArray cover = storedCover();
    // An empty result, from tracks that disagree, could also differ from the initial cover; the
    // probe that follows rules that out.
    EXPECT_NE(cover, initialCover);
    EXPECT_EQ(probed(cover), QStringLiteral("mjpeg,1600,1600"));
    EXPECT_EQ(harness.library().status(),
        QStringLiteral("Saved your chosen artwork in Velmo. The source files were not changed."));
    // The model goes first; the sheet's items may take longer to leave the window, hence a second
    // wait.
    VELMO_TRY_VERIFY(!visible(QStringLiteral("artworkSearch.query")), kWait);

    // The album page runs the album menu's seam: the same sheet; Cancel closes it.
    fixture->model().openAlbum(harness.library().albums().first());
    MacAlbumDetailModel *page = fixture->view().albumPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->openMoreActions());
    PageActionsMenuModel &more = *page->moreActions();
    const ContextMenuEntry *find = more.entry(QStringLiteral("findArtwork"));
    ASSERT_TRUE(find);
    more.trigger(rowOf(more, QStringLiteral("findArtwork")));
    VELMO_TRY_VERIFY(presenter->model(), kWait);
    // The album was fetched again after the save, yet its key must equal that of the copy taken in
    // SetUp.
    EXPECT_EQ(presenter->model()->album().key, album.key);
    VELMO_TRY_VERIFY(visible(QStringLiteral("artworkSearch.cancel")), kWait);
    harness.click(QStringLiteral("artworkSearch.cancel"));
    VELMO_TRY_VERIFY(!presenter->model(), kWait);
}

// A download that fails (an image under 64 pixels, a 404) shows the download
// message and frees the cells, the grid kept; a second click while an image
// is held starts no second download; the same cover chosen again in a
// reopened sheet is refused by the library.
TEST_F(ArtworkSearchSheetTest, FailedDownloadsAndRefusedSavesShowTheirMessages)
{
    struct Case {
        const char *name;
        FakeHttpResponse full;
    };
    // One short side is enough to be refused: 63 × 500 fails on its width alone.
    const Case cases[] = {
        {"an image under 64 pixels", FakeHttpResponse::image(test::solidImage({63, 500}, Qt::red))},
        {"no image", FakeHttpResponse(404)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serve(kFullPath, c.full);
        auto sheet = model(album);
        QSignalSpy closed(sheet.get(), &ArtworkSearchSheetModel::closed);
        sheet->start();
        VELMO_TRY_VERIFY(!sheet->searching(), kWait);
        ASSERT_EQ(sheet->results()->rowCount(), 1);
        sheet->choose(0);
        // choose() marks the cell as applying before it returns, so this needs no wait.
        EXPECT_EQ(sheet->applyingID(), sheet->results()->candidates()[0].id);
        EXPECT_EQ(sheet->message(), QStringLiteral("Downloading Mix\u2026"));
        VELMO_TRY_VERIFY(!sheet->applying(), kWait);
        EXPECT_EQ(sheet->message(), ArtworkSearchSheetModel::kDownloadFailedText);
        EXPECT_EQ(sheet->results()->rowCount(), 1);
        EXPECT_EQ(sheet->area(), QStringLiteral("grid"));
        EXPECT_TRUE(closed.isEmpty());
        EXPECT_EQ(storedCover(), initialCover);
    }

    FakeHttpResponse slow = FakeHttpResponse::image(largeCover());
    // The delay keeps the download open, and no events are handled between the two choose() calls,
    // so the second one meets a sheet that is still applying.
    slow.delayMs = 300;
    serve(kFullPath, slow);
    auto first = model(album);
    QSignalSpy closed(first.get(), &ArtworkSearchSheetModel::closed);
    first->start();
    VELMO_TRY_VERIFY(!first->searching(), kWait);
    // The failing cases above have already asked for this path, so only the difference counts.
    const int before = requestsFor(kFullPath);
    first->choose(0);
    first->choose(0);
    VELMO_TRY_COMPARE(closed.size(), 1, kWait);
    EXPECT_EQ(requestsFor(kFullPath) - before, 1);
    ASSERT_NE(storedCover(), initialCover);

    // Built from the album as it is after the save. The download succeeds this time and yields the
    // cover already stored, so the message is the one for a failed save and not for a failed
    // download.
    auto again = model(harness.library().albums().first());
    again->start();
    VELMO_TRY_VERIFY(!again->searching(), kWait);
    again->choose(0);
    VELMO_TRY_VERIFY(!again->applying(), kWait);
    EXPECT_EQ(again->message(), ArtworkSearchSheetModel::kSaveFailedText);
}

// The opening query runs the album search, any other a term search for 24;
// the opening query with spaces around runs the album search again; a query
// of spaces sends nothing; an album without title or artists sends nothing
// and shows no spinner.
TEST_F(ArtworkSearchSheetTest, TheOpeningQueryRunsTheAlbumSearchAndAnyOtherATermSearch)
{
    auto sheet = model(album);
    // A new sheet reports searching before start() is called, so it can show its spinner from the
    // beginning and offers no second search meanwhile.
    EXPECT_TRUE(sheet->searching());
    EXPECT_EQ(sheet->area(), QStringLiteral("spinner"));
    EXPECT_FALSE(sheet->searchEnabled());
    sheet->start();
    VELMO_TRY_VERIFY(!sheet->searching(), kWait);
    EXPECT_TRUE(sheet->hasSearched());
    EXPECT_TRUE(asked().contains(QStringLiteral("albums Band Mix")));

    // Marks where the next search begins in the request list, which is never reset.
    qsizetype sent = server.requests().size();
    sheet->setQuery(QStringLiteral("Blue Shore"));
    sheet->search();
    VELMO_TRY_VERIFY(!sheet->searching(), kWait);
    EXPECT_EQ(titles(*sheet), QStringList {QStringLiteral("Blue Shore")});
    const QStringList term = asked().mid(sent);
    EXPECT_TRUE(term.contains(QStringLiteral("albums Blue Shore"))) << term.join(u'|').toStdString();
    EXPECT_TRUE(term.contains(QStringLiteral("artist Blue Shore")));
    // A term search also asks for matching artists, and those requests need not carry the limit of
    // 24.
    for (const RecordedRequest &request : server.requests().mid(sent)) {
        if (request.path == "/search") {
            EXPECT_TRUE(request.target.contains("limit=24") || request.target.contains("entity=musicArtist"))
                << request.target.toStdString();
        }
    }

    sent = server.requests().size();
    // The request must name "Band Mix" without the outer spaces.
    sheet->setQuery(QStringLiteral(" Band Mix "));
    sheet->search();
    VELMO_TRY_VERIFY(!sheet->searching(), kWait);
    EXPECT_TRUE(asked().mid(sent).contains(QStringLiteral("albums Band Mix")));
    EXPECT_EQ(titles(*sheet), QStringList {QStringLiteral("Mix")});

    // The two buttons follow different rules: any text, even spaces, can be cleared, but only text
    // with something besides spaces can be searched.
    sheet->setQuery(QStringLiteral("   "));
    EXPECT_FALSE(sheet->searchEnabled());
    EXPECT_TRUE(sheet->showsClear());
    // An unchanged revision shows that search() returned without starting anything, which
    // searching() alone would not tell from a search that had already ended.
    const int revision = sheet->searchRevision();
    sent = server.requests().size();
    sheet->search();
    EXPECT_EQ(sheet->searchRevision(), revision);
    EXPECT_FALSE(sheet->searching());
    sheet->clear();
    EXPECT_FALSE(sheet->showsClear());

    // Works on a copy, so the library keeps its names. The artist has to be emptied in the album
    // and in each place a track can carry one, or the sheet could still build an opening query
    // from the tracks.
    MacAlbum blank = album;
    blank.title.clear();
    blank.artist.clear();
    for (MacTrack &track : blank.tracks) {
        track.descriptor.artist.clear();
        track.descriptor.albumArtist.clear();
        track.automaticAlbumArtist.reset();
        track.metadataOverride.reset();
    }
    auto none = model(blank);
    EXPECT_EQ(none->query(), QString());
    none->start();
    EXPECT_FALSE(none->searching());
    EXPECT_FALSE(none->hasSearched());
    EXPECT_EQ(none->area(), QStringLiteral("grid"));
    EXPECT_FALSE(none->searchEnabled());
    none->setQuery(QStringLiteral("Band Mix"));
    EXPECT_TRUE(none->searchEnabled());
    // Gives a stray request time to reach the server. The count compared here was taken before the
    // search for spaces, so it covers that search and the blank album's start() together.
    QTest::qWait(200);
    EXPECT_EQ(server.requests().size(), sent);
}

// Of two searches only the later one's list shows, whichever answer comes
// first, and the spinner stays until the later one returns.
TEST_F(ArtworkSearchSheetTest, OnlyTheNewestSearchShowsItsResults)
{
    auto sheet = model(album);
    // The earlier search returns last. (Each also waits for its turn at
    // MusicBrainz, 1.1 s apart: the delays are longer.)
    delay(QStringLiteral("Blue Shore"), 3000);
    // start() is not called on this sheet; both searches are typed ones, the second begun while
    // the first is unanswered.
    sheet->setQuery(QStringLiteral("Blue Shore"));
    sheet->search();
    sheet->setQuery(QStringLiteral("Red Hill"));
    sheet->search();
    VELMO_TRY_VERIFY(!sheet->searching(), kWait);
    EXPECT_EQ(titles(*sheet), QStringList {QStringLiteral("Red Hill")});
    // Time for the delayed "Blue Shore" answer to come in; it must not replace the newer list.
    QTest::qWait(2500);
    EXPECT_EQ(titles(*sheet), QStringList {QStringLiteral("Red Hill")});
    EXPECT_FALSE(sheet->searching());

    // The earlier search returns first.
    delay(QStringLiteral("Blue Shore"), 0);
    delay(QStringLiteral("Green Vale"), 3000);
    sheet->setQuery(QStringLiteral("Blue Shore"));
    sheet->search();
    sheet->setQuery(QStringLiteral("Green Vale"));
    sheet->search();
    // "Green Vale" is held for 3000 ms, so halfway through that the sheet must still be searching.
    // The model keeps the "Red Hill" list from the last finished search, and a "Blue Shore" answer
    // must neither fill it nor end the spinner.
    QTest::qWait(1500);
    EXPECT_TRUE(sheet->searching());
    EXPECT_EQ(sheet->area(), QStringLiteral("spinner"));
    EXPECT_EQ(titles(*sheet), QStringList {QStringLiteral("Red Hill")});
    VELMO_TRY_VERIFY(!sheet->searching(), kWait);
    EXPECT_EQ(titles(*sheet), QStringList {QStringLiteral("Green Vale")});
}

// Escape during the opening search cancels it: nothing more is sent. Closed
// during an apply, the sheet goes and the cover is still stored.
TEST_F(ArtworkSearchSheetTest, ClosingStopsTheOpeningSearchButNotAnApply)
{
    {
        QMutexLocker lock(&mutex);
        // Holds the artist answer for 500 ms, which leaves time to close the sheet before the
        // search can take its next step.
        catalogue.delays.insert(QStringLiteral("artist"), 500);
    }
    openMainWindow();
    findFromAlbumMenu();
    // Two requests sent means the search is under way, so Escape interrupts it rather than
    // preventing it.
    ASSERT_TRUE(server.waitForRequests(2, kWait));
    VELMO_TRY_VERIFY(visible(QStringLiteral("artworkSearch.query")), kWait);
    harness.press(Qt::Key_Escape);
    ASSERT_FALSE(presenter->model());
    // Longer than the 500 ms hold, so the artist answer has been released by now and a search
    // still alive would have gone on to its lookup.
    QTest::qWait(1200);
    EXPECT_FALSE(asked().join(u'|').contains(QStringLiteral("lookup"))) << asked().join(u'|').toStdString();

    {
        QMutexLocker lock(&mutex);
        catalogue.delays.remove(QStringLiteral("artist"));
    }
    FakeHttpResponse slow = FakeHttpResponse::image(largeCover());
    // Keeps the image on its way while Cancel is clicked; with a quick answer the sheet might
    // close by itself and the test would show nothing.
    slow.delayMs = 400;
    serve(kFullPath, slow);
    findFromAlbumMenu();
    VELMO_TRY_VERIFY(visible(QStringLiteral("artworkSearch.result.0")), kWait);
    harness.click(QStringLiteral("artworkSearch.result.0"));
    ASSERT_TRUE(presenter->model());
    EXPECT_TRUE(presenter->model()->applying());
    harness.click(QStringLiteral("artworkSearch.cancel"));
    ASSERT_FALSE(presenter->model());
    // The sheet's model is already gone here, so the download and the save must not depend on it.
    VELMO_TRY_VERIFY(storedCover() != initialCover, kWait);
    EXPECT_EQ(harness.library().status(),
        QStringLiteral("Saved your chosen artwork in Velmo. The source files were not changed."));
}

// With online features off the sheet still searches, shows its thumbnail and
// stores a cover; an automatic cover lookup at the same time sends nothing.
TEST_F(ArtworkSearchSheetTest, WithOnlineFeaturesOffOnlyWhatTheUserStartsIsSent)
{
    online.setEnabled(false);
    openMainWindow();
    findFromAlbumMenu();
    ArtworkService::Service service(client);
    // The fake catalogue does know "Blue Shore" by "Sea", so an empty answer comes from the switch
    // and not from a missing album. The task starts at once and runs alongside the sheet's own
    // search.
    QCoro::Task<std::optional<QByteArray>> lookup
        = service.bestArtwork(QStringLiteral("Sea"), QStringLiteral("Blue Shore"), 2001, {}, {});
    VELMO_TRY_VERIFY(visible(QStringLiteral("artworkSearch.thumbnail.0")), kWait);
    harness.click(QStringLiteral("artworkSearch.result.0"));
    VELMO_TRY_VERIFY(storedCover() != initialCover, kWait);
    EXPECT_FALSE(QCoro::waitFor(lookup).has_value());
    const QString all = asked().join(u'|');
    // Only the automatic lookup would mention "Sea", as the sheet searches for "Band Mix". The
    // match is case-sensitive, so a word like "search" does not count.
    EXPECT_FALSE(all.contains(QStringLiteral("Sea"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("image /img/Mix/200x200bb.jpg"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("image /img/Mix/600x600bb.jpg"))) << all.toStdString();
}

// A search nobody answers says the catalogues could not be reached; one
// they answer without a cover says none was found.
TEST_F(ArtworkSearchSheetTest, AnUnreachableCatalogueIsNotReportedAsNoCovers)
{
    QTcpServer closed;
    // Listening and then closing yields a port number with nobody behind it, so connections are
    // refused and the test need not wait for a timeout.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString gone = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    const OnlineEndpoints nowhere {{gone + QLatin1Char('/'), gone, gone, gone, gone, QStringLiteral("127.0.0.1"),
        QStringLiteral("tests@velmo.invalid")}};
    // The gate and client are declared before the sheet that uses them, so they outlive it.
    MusicBrainzRequestGate nowhereGate {session};
    const ArtworkService::Client unreachable {session, nowhere, nowhereGate};
    ArtworkSearchSheetModel offline(album, {&harness.library(), &unreachable, nullptr});
    offline.setQuery(QStringLiteral("Blue Shore"));
    offline.search();
    VELMO_TRY_VERIFY(!offline.searching(), kWait);
    // Both outcomes share the "empty" area; only the title and description tell an unreachable
    // catalogue from one without covers.
    EXPECT_EQ(offline.area(), QStringLiteral("empty"));
    EXPECT_EQ(offline.noCoversTitle(), ArtworkSearchSheetModel::kUnreachableTitle);
    EXPECT_TRUE(offline.noCoversDescription().contains(QStringLiteral("iTunes")));

    auto sheet = model(album);
    // The server answers this term, but no album is registered under it.
    sheet->setQuery(QStringLiteral("Nothing Like This"));
    sheet->search();
    VELMO_TRY_VERIFY(!sheet->searching(), kWait);
    EXPECT_EQ(sheet->area(), QStringLiteral("empty"));
    EXPECT_EQ(sheet->noCoversTitle(), ArtworkSearchSheetModel::kNoCoversTitle);
    EXPECT_EQ(sheet->noCoversDescription(), ArtworkSearchSheetModel::kNoCoversDescription);
}
