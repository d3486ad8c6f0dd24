// The artist lookup over the catalogue on a loopback iTunes fake: the order
// and number of its requests, a namesake tied by the album, and a failure.
#include "tests/online/online_fixture.h"
#include "tests/support/fake_apple_music_service.h"
#include "velmo/artists/apple_music_artist_lookup.h"
#include "velmo/musicservice/apple_music_catalogue_service.h"

using namespace velmo;
using test::FakeHttpResponse;

namespace {

// Runs an artist lookup through the catalogue service against a scripted loopback server, then
// compares the recorded requests with what the lookup reports. The artist search offers two
// artists of one name, and every item lookup names the second, so a choice made by album or song
// can be told from one made by name alone.
const QByteArray kArtists = R"({"results": [
  {"wrapperType": "artist", "artistId": 7, "artistName": "Glass Harbor", "primaryGenreName": "Pop"},
  {"wrapperType": "artist", "artistId": 8, "artistName": "Glass Harbor"}]})";

// Five albums titled alike, each by the second namesake.
QByteArray albums()
{
    QByteArray list;
    // Each pass appends one entry, with a comma before it except on the first pass, where the list
    // is still empty. The result is 21,22,23,24,25 with no trailing comma, which JSON would not
    // accept.
    for (int id = 21; id <= 25; ++id) {
        list += (list.isEmpty() ? "" : ",")
            + QByteArray(R"({"wrapperType": "collection", "collectionId": %1, "collectionName": "Blue Hour"})")
                  .replace("%1", QByteArray::number(id));
    }
    return R"({"results": [)" + list + "]}";
}
QByteArray songs()
{
    // The json delimiter is needed because "Low Tide (Live)" contains a closing parenthesis
    // followed by a quote, which would end a plain raw string there.
    return QByteArray(R"json({"results": [
  {"wrapperType": "track", "kind": "song", "trackId": 31, "trackName": "Low Tide"},
  {"wrapperType": "track", "kind": "song", "trackId": 32, "trackName": "Low Tide (Live)"}]})json");
}
// The lookup of an item: the item's own entry, by the second namesake.
FakeHttpResponse itemLookup()
{
    // The answer is the same whatever id is asked for, so albums 21 to 24 and song 31 all lead to
    // artist 8.
    return FakeHttpResponse::json(R"({"results": [
  {"wrapperType": "collection", "collectionId": 21, "artistId": 8, "artistName": "Glass Harbor"}]})");
}

class ArtistLookupOverCatalogueTest : public test::OnlineFixture {
protected:
    void answerAll()
    {
        server.setHandler([](const test::RecordedRequest &request) {
            if (request.path == "/lookup")
                return itemLookup();
            if (request.target.contains("entity=song"))
                return FakeHttpResponse::json(songs());
            if (request.target.contains("entity=album"))
                return FakeHttpResponse::json(albums());
            return FakeHttpResponse::json(kArtists);
        });
    }
    void load(const AppleMusicArtistRequest &request)
    {
        // Wraps the valueless task in one that returns true, so that an empty result from the
        // clock runner means the lookup did not end.
        const auto done = [](QCoro::Task<> task) -> QCoro::Task<bool> {
            co_await task;
            co_return true;
        };
        EXPECT_TRUE(test::runOnClock(done(lookup.load(request)), clock).value_or(false)) << "the lookup did not end";
    }

    // The lookup is constructed from the service, so the service has to be declared first.
    AppleMusic::CatalogueService service {session, endpoints, std::make_unique<test::ManualAppleMusicPlayer>()};
    AppleMusicArtistLookup lookup {service, defaults};
};

TEST_F(ArtistLookupOverCatalogueTest, ElevenRequestsAtMostInTurnAndTheAlbumTiesOneNamesake)
{
    answerAll();
    load(
        {QUuid::createUuid(), QStringLiteral("Glass Harbor"), QStringLiteral("Blue Hour"), QStringLiteral("Low Tide")});
    // Eight requests: the artist search, the album search, four album lookups, the song search and
    // one song lookup. The fifth album, 25, is not looked up, nor is song 32, whose title has
    // "(Live)" added.
    EXPECT_EQ(targets(),
        (QList<QByteArray> {"/search?term=Glass%20Harbor&entity=musicArtist&limit=25&country=us",
            "/search?term=Glass%20Harbor%20Blue%20Hour&entity=album&limit=10&country=us", "/lookup?id=21&country=us",
            "/lookup?id=22&country=us", "/lookup?id=23&country=us", "/lookup?id=24&country=us",
            "/search?term=Glass%20Harbor%20Low%20Tide&entity=song&limit=10&country=us", "/lookup?id=31&country=us"}));
    ASSERT_TRUE(lookup.selected());
    EXPECT_EQ(lookup.selected()->id.rawValue, QStringLiteral("8"));
    // Both namesakes stay in the list although one is selected.
    ASSERT_EQ(lookup.matches().size(), 2);
    EXPECT_EQ(lookup.matches().first().evidence, QStringLiteral("Low Tide"));
    EXPECT_FALSE(lookup.message());
}

TEST_F(ArtistLookupOverCatalogueTest, AServerErrorSaysTheArtistCouldNotBeFound)
{
    server.setHandler([](const test::RecordedRequest &) { return FakeHttpResponse(500); });
    load({QUuid::createUuid(), QStringLiteral("Glass Harbor"), {}, {}});
    EXPECT_EQ(lookup.message(),
        QStringLiteral("Couldn’t find this artist on Apple Music right now. Please try again. Your local music is "
                       "unchanged."));
    EXPECT_TRUE(lookup.matches().isEmpty());
    EXPECT_FALSE(lookup.loading());
}

} // namespace
