// The Apple Music catalogue over the iTunes Search and Lookup service.
#include "tests/online/online_fixture.h"
#include "tests/support/fake_apple_music_service.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_view.h"
#include "velmo/musicservice/apple_music_catalogue_service.h"

using namespace velmo;
using namespace velmo::AppleMusic;
using test::FakeHttpResponse;

namespace {

// Runs the catalogue service, and then a player and page on top of it, against a loopback server
// whose handler picks an answer by the request target. The tests compare the recorded targets in
// order, as well as the items read from the JSON, so an extra, missing or reordered request fails
// them. Requests are driven to their end on the fixture's clock, and the fixture's online switch
// stands for having no connection. In the song answer below, the second song leaves out the artist
// id, album, artwork and preview, which makes it the case for optional fields.
const QByteArray kSongs = R"({"resultCount": 2, "results": [
  {"wrapperType": "track", "kind": "song", "trackId": 11, "trackName": "Harbour Lights", "artistId": 7,
   "artistName": "Lantern Bay", "collectionName": "Harbour Road", "trackTimeMillis": 241000,
   "artworkUrl100": "https://is1.example.invalid/a/100x100bb.jpg",
   "previewUrl": "https://audio.example.invalid/p/11.m4a"},
  {"wrapperType": "track", "kind": "song", "trackId": 12, "trackName": "Short One", "artistName": "Lantern Bay",
   "trackTimeMillis": 12500}]})";
const QByteArray kAlbums = R"({"results": [
  {"wrapperType": "collection", "collectionType": "Album", "collectionId": 21, "collectionName": "Harbour Road",
   "artistName": "Lantern Bay", "artworkUrl100": "https://is1.example.invalid/b/100x100bb.jpg",
   "releaseDate": "2016-05-06T07:00:00Z", "trackCount": 9}]})";
const QByteArray kArtists = R"({"results": [
  {"wrapperType": "artist", "artistId": 7, "artistName": "Lantern Bay", "primaryGenreName": "Pop"},
  {"wrapperType": "artist", "artistId": 8, "artistName": "Lantern Bay Trio"}]})";

// Joins id and title, as in "11 Harbour Lights", so one list comparison checks both along with the
// order.
QStringList titles(const QList<Song> &songs)
{
    QStringList list;
    for (const Song &song : songs)
        list << song.id.rawValue + QLatin1Char(' ') + song.title;
    return list;
}

class CatalogueServiceTest : public test::OnlineFixture {
protected:
    // Members are initialised before this body runs, so m_locale has already taken the earlier
    // default, which the destructor puts back. Setting the locale here keeps the country in the
    // expected targets from depending on the machine.
    CatalogueServiceTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~CatalogueServiceTest() override { QLocale::setDefault(m_locale); }

    void answerSearches(const FakeHttpResponse &albums = FakeHttpResponse::json(kAlbums))
    {
        // The handler copies the album answer because it is called after this method has returned,
        // when a default argument would no longer exist. A request for neither songs nor albums
        // gets the artists.
        server.setHandler([albums](const test::RecordedRequest &request) {
            if (request.target.contains("entity=song"))
                return FakeHttpResponse::json(kSongs);
            if (request.target.contains("entity=album"))
                return albums;
            return FakeHttpResponse::json(kArtists);
        });
    }

    Result<Items> search(const QString &term,
        QSet<ItemType> types = {ItemType::songs, ItemType::albums, ItemType::artists, ItemType::playlists})
    {
        // The limit of 30 is the one expected in each search target.
        return call(service.searchCatalog(term, types, 30, {}));
    }

    // Runs a request to its end; a failure when it did not end.
    template<typename T> Result<T> call(QCoro::Task<Result<T>> task)
    {
        // An empty optional means the task did not end in time. Turning it into a failed result
        // lets a test report that through its usual check instead of reading an empty value.
        std::optional<Result<T>> result = test::runOnClock(std::move(task), clock);
        return result ? std::move(*result) : Result<T>(Error::failure(QStringLiteral("The request did not end.")));
    }

    QLocale m_locale;
    CatalogueService service {session, endpoints, std::make_unique<test::ManualAppleMusicPlayer>()};
};

} // namespace

// One request per kind in a fixed order; the fields by name, in the answers'
// order; no playlists and no request for them.
TEST_F(CatalogueServiceTest, SearchAsksForEachKindInTurn)
{
    answerSearches();
    // The ampersand must arrive as %26; sent as it is, it would end the term after "a" and begin a
    // new parameter.
    const Result<Items> items = search(QStringLiteral("a&b"));
    ASSERT_TRUE(items.ok()) << items.error().message.toStdString();
    EXPECT_EQ(targets(),
        (QList<QByteArray> {"/search?term=a%26b&entity=song&limit=30&country=us",
            "/search?term=a%26b&entity=album&limit=30&country=us",
            "/search?term=a%26b&entity=musicArtist&limit=30&country=us"}));
    EXPECT_EQ(titles(items->songs), (QStringList {"11 Harbour Lights", "12 Short One"}));
    const Song &first = items->songs.first();
    EXPECT_EQ(first.artistID, ItemID {QStringLiteral("7")});
    EXPECT_EQ(first.albumTitle, QStringLiteral("Harbour Road"));
    // The answer gives 241000 ms, which is 241 s and is cut to 30. The second song's 12500 ms lie
    // below the limit and stay 12.5 s.
    EXPECT_EQ(first.duration, 30.0); // the preview's length at most
    EXPECT_EQ(items->songs.last().duration, 12.5);
    EXPECT_EQ(items->songs.last().albumTitle, std::nullopt);
    ASSERT_TRUE(first.artwork);
    // The 100x100 in the answer's address is replaced by the size asked for, which is why the
    // album's artwork below is stored with {w} and {h} in that place.
    EXPECT_EQ(first.artwork->url(300, 200), QUrl(QStringLiteral("https://is1.example.invalid/a/300x200bb.jpg")));
    EXPECT_EQ(first.previewURL, QUrl(QStringLiteral("https://audio.example.invalid/p/11.m4a")));
    ASSERT_EQ(items->albums.size(), 1);
    EXPECT_EQ(items->albums.first(),
        (Album {{QStringLiteral("21")}, QStringLiteral("Harbour Road"), QStringLiteral("Lantern Bay"),
            Artwork {QStringLiteral("https://is1.example.invalid/b/{w}x{h}bb.jpg")},
            QStringLiteral("2016-05-06T07:00:00Z"), 9}));
    ASSERT_EQ(items->artists.size(), 2);
    EXPECT_EQ(items->artists.first(),
        (Artist {{QStringLiteral("7")}, QStringLiteral("Lantern Bay"), {QStringLiteral("Pop")}, std::nullopt}));
    EXPECT_TRUE(items->playlists.isEmpty());

    // Only the kinds asked for; playlists alone send nothing.
    const Result<Items> playlists = search(QStringLiteral("x"), {ItemType::playlists});
    EXPECT_TRUE(playlists.ok());
    // Still the three requests of the first search.
    EXPECT_EQ(server.requests().size(), 3);
}

// One answer that fails or does not read fails the search; offline, nothing
// is sent at all.
TEST_F(CatalogueServiceTest, AFailedAnswerFailsTheSearch)
{
    // The first case carries a valid album list with status 500, so the status alone must fail it.
    // The other two arrive as ordinary answers and fail on their content.
    const struct {
        const char *name;
        FakeHttpResponse albums;
    } cases[] = {
        {"a server error", FakeHttpResponse::json(kAlbums, 500)},
        {"a body that is not JSON", FakeHttpResponse::text("<html>busy</html>")},
        {"results that are not a list", FakeHttpResponse::json(R"({"results": 3})")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answerSearches(c.albums);
        // The server keeps its record across the cases, so each case counts from where the one
        // before ended.
        const qsizetype before = server.requests().size();
        const Result<Items> items = search(QStringLiteral("harbour"));
        EXPECT_FALSE(items.ok());
        // The error is read only if there is one; an unexpected success was already reported by
        // the check above.
        EXPECT_FALSE(items.ok() ? false : items.error().message.isEmpty());
        // Songs and albums were asked, and the failed album answer ended the search.
        EXPECT_EQ(server.requests().size() - before, 2); // the artists are not asked
    }

    online.setEnabled(false);
    const qsizetype before = server.requests().size();
    EXPECT_FALSE(search(QStringLiteral("harbour")).ok());
    // A lookup takes another route than a search, so the offline rule is checked for it as well.
    EXPECT_FALSE(call(service.tracks(Album {{QStringLiteral("21")}, {}, {}, {}, {}, {}}, false, {})).ok());
    EXPECT_EQ(server.requests().size(), before);
}

// An album's tracks without the album's own record, in order, a music video
// kept as one; an artist's albums, top songs and latest release; the artist
// of an item.
TEST_F(CatalogueServiceTest, LookUps)
{
    // Each branch matches the beginning of the target, with the & after the id, so id 11 would not
    // match a longer number such as 110. Anything unexpected gets a 404.
    server.setHandler([](const test::RecordedRequest &request) {
        if (request.target.startsWith("/lookup?id=21&entity=song"))
            return FakeHttpResponse::json(R"({"results": [
              {"wrapperType": "collection", "collectionId": 21, "collectionName": "Harbour Road"},
              {"wrapperType": "track", "kind": "song", "trackId": 31, "trackName": "One"},
              {"wrapperType": "track", "kind": "music-video", "trackId": 32, "trackName": "Two - Video"},
              {"wrapperType": "track", "kind": "song", "trackId": 33, "trackName": "Three"}]})");
        if (request.target.startsWith("/lookup?id=7&entity=album"))
            return FakeHttpResponse::json(R"({"results": [
              {"wrapperType": "artist", "artistId": 7, "artistName": "Lantern Bay"},
              {"wrapperType": "collection", "collectionId": 21, "collectionName": "Harbour Road",
               "releaseDate": "2016-05-06T07:00:00Z"},
              {"wrapperType": "collection", "collectionId": 22, "collectionName": "Far Shore",
               "releaseDate": "2019-01-11T08:00:00Z"},
              {"wrapperType": "collection", "collectionId": 23, "collectionName": "Undated"}]})");
        if (request.target.startsWith("/lookup?id=7&entity=song"))
            return FakeHttpResponse::json(kSongs);
        // Cuts the song list after its first entry: the search finds the first closing brace
        // followed by a comma, the + 1 keeps that brace, and "]}" closes the list and the object
        // again. What remains is song 11 alone.
        if (request.target.startsWith("/lookup?id=11&"))
            return FakeHttpResponse::json(kSongs.left(kSongs.indexOf("},") + 1) + "]}");
        // A track that names no artist, for the case in which there is nothing to return.
        if (request.target.startsWith("/lookup?id=12&"))
            return FakeHttpResponse::json(R"({"results": [{"wrapperType": "track", "trackId": 12}]})");
        return FakeHttpResponse::text("", 404);
    });

    const Result<QList<Track>> tracks
        = call(service.tracks(Album {{QStringLiteral("21")}, {}, {}, {}, {}, {}}, true, {}));
    ASSERT_TRUE(tracks.ok());
    QStringList kinds;
    // The server lists four records and three come back, because the first one is the album
    // itself.
    for (const Track &track : *tracks)
        kinds << track.item.title + (track.kind == Track::Kind::musicVideo ? " video" : " song");
    EXPECT_EQ(kinds, (QStringList {"One song", "Two - Video video", "Three song"}));

    const Result<ArtistRelationships> related
        = call(service.artistRelationships(Artist {{QStringLiteral("7")}, {}, {}, {}}, true, {}));
    ASSERT_TRUE(related.ok());
    // The artist's own record, which leads the answer, is not counted among the albums.
    EXPECT_EQ(related->albums.size(), 3);
    EXPECT_EQ(titles(related->topSongs), (QStringList {"11 Harbour Lights", "12 Short One"}));
    ASSERT_TRUE(related->latestRelease);
    // 2019 comes after 2016, and the album without a release date is not chosen although it is
    // last in the list.
    EXPECT_EQ(related->latestRelease->title, QStringLiteral("Far Shore"));

    Song song;
    song.id = ItemID {QStringLiteral("11")};
    const Result<QList<Artist>> artists = call(service.artists(song, {}));
    ASSERT_TRUE(artists.ok());
    // The artist is built from the song's own record, which has an id and a name but no artist
    // genre, so the genres stay empty.
    EXPECT_EQ(artists.value(), (QList<Artist> {{{QStringLiteral("7")}, QStringLiteral("Lantern Bay"), {}, {}}}));
    song.id = ItemID {QStringLiteral("12")};
    const Result<QList<Artist>> none = call(service.artists(song, {}));
    // No artist is an empty list and not a failure.
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->isEmpty());

    // Five requests for four calls, since an artist's relationships take two: albums first, then
    // songs.
    EXPECT_EQ(targets(),
        (QList<QByteArray> {"/lookup?id=21&entity=song&country=us", "/lookup?id=7&entity=album&country=us",
            "/lookup?id=7&entity=song&country=us", "/lookup?id=11&country=us", "/lookup?id=12&country=us"}));
}

// What needs an account is not made up, and access is read without a request:
// ready while online features are on, the connection sentence when off.
TEST_F(CatalogueServiceTest, AccountAndAccess)
{
    EXPECT_FALSE(service.hasAccount());
    const Result<Items> library = call(service.libraryItems(ItemType::songs, 30, 0, {}));
    ASSERT_FALSE(library.ok());
    // The same sentence that the player shows when a library page fails.
    EXPECT_EQ(library.error().message, libraryUnavailableMessage());
    EXPECT_EQ(service.authorizationStatus(), AuthorizationStatus::authorized);
    EXPECT_EQ(test::runOnClock(service.requestAuthorization(), clock), AuthorizationStatus::authorized);

    // The player takes ownership of its service, so it gets one of its own and the fixture's stays
    // usable.
    auto owned
        = std::make_unique<CatalogueService>(session, endpoints, std::make_unique<test::ManualAppleMusicPlayer>());
    MacAppleMusicPlayer player(std::move(owned));
    // Before the first refresh the player reports that permission is needed, even though the
    // service already counts as authorized.
    EXPECT_EQ(player.access(), MacAppleMusicPlayer::Access::needsPermission);
    // The lambda captures by reference and is a temporary, so the coroutine may use its captures
    // only until this statement ends; run finishes it within that time.
    run([&]() -> QCoro::Task<bool> {
        QCoro::Task<> refreshing = player.refreshAccess();
        co_await refreshing;
        co_return true;
    }());
    EXPECT_EQ(player.access(), MacAppleMusicPlayer::Access::ready);
    EXPECT_EQ(player.message(), std::nullopt);

    online.setEnabled(false);
    run([&]() -> QCoro::Task<bool> {
        QCoro::Task<> refreshing = player.refreshAccess();
        co_await refreshing;
        co_return true;
    }());
    // Access is worked out anew on each refresh, so the earlier ready state does not linger.
    EXPECT_EQ(player.access(), MacAppleMusicPlayer::Access::unavailable);
    EXPECT_EQ(player.message(),
        QStringLiteral("Apple Music is temporarily unavailable. Check your connection and try again."));
    // Covers the whole test: neither the library call nor the access checks reached the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

// The Apple Music page over the catalogue: no library, a catalogue of songs,
// albums and artists, and the connect screen when online features are off.
TEST_F(CatalogueServiceTest, BrowserOverTheCatalogue)
{
    answerSearches();
    MacAppleMusicPlayer player(
        std::make_unique<CatalogueService>(session, endpoints, std::make_unique<test::ManualAppleMusicPlayer>()));
    // The clock is a member of the fixture, so the deleter does nothing; a normal one would delete
    // an object that this pointer does not own. The page is a local and is gone before the clock.
    const std::shared_ptr<PlayerClock> viewClock(&clock, [](PlayerClock *) {});
    const auto settle = [&](const std::function<bool()> &done) {
        return QTest::qWaitFor(
            [&] {
                // Jumps to the next timer that is due on each poll, so the search delay passes
                // without real waiting, while qWaitFor runs the event loop that the loopback
                // answers need.
                if (const std::optional<double> next = clock.secondsToNextTimer())
                    clock.advance(*next);
                return done();
            },
            5000);
    };
    auto page = std::make_unique<MacAppleMusicView>(
        player, nullptr, QString(), MacAppleMusicSource::library, MacAppleMusicView::Options {viewClock, nullptr});
    page->appear();
    ASSERT_TRUE(settle([&] { return page->content() == QStringLiteral("unavailable"); }));
    EXPECT_EQ(page->messageText(), libraryUnavailableMessage());

    page->chooseSource(int(MacAppleMusicSource::catalog));
    page->setQuery(QStringLiteral("abc"));
    // Waits for the songs and not for the content, which could show the section before the search
    // has ended.
    ASSERT_TRUE(settle([&] { return !player.catalogSongs().isEmpty(); }));
    EXPECT_EQ(page->content(), QStringLiteral("section"));
    EXPECT_EQ(page->visibleSongs().size(), 2);
    EXPECT_EQ(page->visibleAlbums().size(), 1);
    EXPECT_EQ(page->visibleArtists().size(), 2);
    page->chooseSection(int(MacAppleMusicSection::playlists));
    // The search found songs, albums and artists, but the catalogue has no playlists, so this
    // section is empty with the wording for a search without results.
    EXPECT_TRUE(page->sectionIsEmpty());
    EXPECT_EQ(page->emptyTitle(), QStringLiteral("No Apple Music playlists found"));

    online.setEnabled(false);
    // A new page on the player that was ready until now, so the connect screen has to come from
    // the connection being off.
    page = std::make_unique<MacAppleMusicView>(
        player, nullptr, QString(), MacAppleMusicSource::catalog, MacAppleMusicView::Options {viewClock, nullptr});
    page->appear();
    ASSERT_TRUE(settle([&] { return page->content() == QStringLiteral("connect"); }));
    EXPECT_EQ(page->connectTitle(), QStringLiteral("Apple Music playback unavailable"));
    EXPECT_EQ(page->connectExplanation(),
        QStringLiteral("Apple Music is temporarily unavailable. Check your connection and try again."));
    EXPECT_EQ(page->connectButton(), QStringLiteral("Check again"));
}
