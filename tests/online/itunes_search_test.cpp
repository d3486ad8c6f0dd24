// The iTunes Search client against recorded answers.
#include "tests/online/online_fixture.h"

#include <QLocale>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

// Runs the client against one handler that picks among three recorded answers by path and entity,
// so a test can follow a look-up of two requests. Tests then compare the exact request targets and
// the decoded candidates.
class ITunesSearchTest : public test::OnlineFixture {
protected:
    // The default locale is global to the process. Left changed, it would alter the country in the
    // requests of later tests.
    void TearDown() override { QLocale::setDefault(m_locale); }

    // Artist searches, album searches and look-ups, each from its own answer.
    void answer(const char *artists, const char *albums, const char *lookup)
    {
        // The recordings are loaded here once and copied into the handler. The base class is named
        // because the three-argument function of the same name hides its one-argument one.
        server.setHandler([artists = test::OnlineFixture::answer(artists), albums = test::OnlineFixture::answer(albums),
                              lookup = test::OnlineFixture::answer(lookup)](const test::RecordedRequest &request) {
            if (request.path == "/lookup")
                return FakeHttpResponse::json(lookup);
            return FakeHttpResponse::json(request.target.contains("entity=musicArtist") ? artists : albums);
        });
    }

    // A default-constructed QLocale copies the current default, and GoogleTest builds a new
    // fixture for each test, so this holds the locale from before the test body.
    QLocale m_locale;
};

QString yearText(const std::optional<int> &year)
{
    return year ? QString::number(*year) : QStringLiteral("-");
}

// One line per candidate: id, thumbnail, full-size address, title, artist, year.
QStringList lines(const QList<ArtworkCandidate> &candidates)
{
    QStringList list;
    for (const ArtworkCandidate &c : candidates) {
        list.append(
            QStringList {c.id, c.thumbURL.toString(), c.fullURL.toString(), c.title, c.artist, yearText(c.year)}.join(
                QStringLiteral(" | ")));
    }
    return list;
}

const QString kArt = QStringLiteral("https://is1.example.invalid/image/thumb/Music/v4/");

} // namespace

// The album search's address, item for item; every usable entry becomes a
// candidate in the reply's order.
TEST_F(ITunesSearchTest, AlbumSearchTurnsUsableEntriesIntoCandidates)
{
    answer("itunes-artist.json", "itunes-albums.json", "itunes-lookup.json");
    const QString term = QStringLiteral("Lantern Bay Harbour Road");
    const int limit = 50;
    const QList<ArtworkCandidate> candidates = run(client.iTunesAlbums(term, limit, automatic));
    EXPECT_EQ(
        targets(), QList<QByteArray> {"/search?term=Lantern%20Bay%20Harbour%20Road&entity=album&limit=50&country=us"});
    // Entries without an artist or a year are kept, with an empty text and "-" in their place. The
    // cover.jpg address has no size part, so it serves as id, thumbnail and full image alike. A
    // year of 199 is passed on as it is.
    EXPECT_EQ(lines(candidates),
        (QStringList {
            kArt + "aa/bb/cc/source/600x600bb.jpg | " + kArt + "aa/bb/cc/source/200x200bb.jpg | " + kArt
                + "aa/bb/cc/source/600x600bb.jpg | Harbour Road | Lantern Bay | 2016",
            kArt + "dd/ee/ff/source/600x600bb.jpg | " + kArt + "dd/ee/ff/source/200x200bb.jpg | " + kArt
                + "dd/ee/ff/source/600x600bb.jpg | Far Shore |  | -",
            kArt + "11/22/33/source/600x600bb.jpg | " + kArt + "11/22/33/source/200x200bb.jpg | " + kArt
                + "11/22/33/source/600x600bb.jpg | Everglow | Lantern Bay | -",
            QStringLiteral("https://is1.example.invalid/image/other/cover.jpg | "
                           "https://is1.example.invalid/image/other/cover.jpg | "
                           "https://is1.example.invalid/image/other/cover.jpg | Glass Orchard | Lantern Bay | 199"),
            kArt + "44/55/66/source/600x600bb.jpg | " + kArt + "44/55/66/source/200x200bb.jpg | " + kArt
                + "44/55/66/source/600x600bb.jpg | Tide Tables |  | -",
        }));
}

// Values are percent-encoded whole, "+" and "&" included; the country is the
// default locale's region in lower case, "us" without one.
TEST_F(ITunesSearchTest, QueryValuesAndTheCountry)
{
    answer("itunes-artist.json", "itunes-empty.json", "itunes-empty.json");
    const QString term = QStringLiteral("AC+DC & Friends/Élan?=#");
    const int limit = 24;
    EXPECT_TRUE(run(client.iTunesAlbums(term, limit, automatic)).isEmpty());
    // The locale changes between calls on the same client, so the country has to be read anew for
    // each request. German names no region here, and Qt fills in Germany.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_TRUE(run(client.iTunesAlbums(term, limit, automatic)).isEmpty());
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_TRUE(run(client.iTunesAlbums(term, limit, automatic)).isEmpty());
    // A bare "&" would start a new item and a bare "#" would end the query, so they become %26 and
    // %23. "É" takes two bytes in UTF-8, hence %C3%89.
    const QByteArray query = "/search?term=AC%2BDC%20%26%20Friends%2F%C3%89lan%3F%3D%23&entity=album&limit=24&country=";
    EXPECT_EQ(targets(), (QList<QByteArray> {query + "us", query + "gb", query + "de"}));
}

// An artist's albums take two requests: the artist's number, then the
// look-up of its albums; the artist entry of the look-up is no album.
TEST_F(ITunesSearchTest, ArtistAlbumsLookUpTheArtistsNumberFirst)
{
    answer("itunes-artist.json", "itunes-albums.json", "itunes-lookup.json");
    const QString artist = QStringLiteral("Lantern Bay");
    const int limit = 200;
    const QList<ArtworkCandidate> albums = run(client.iTunesArtistAlbums(artist, limit, automatic));
    // The id in the second request comes from the first reply. The caller's limit of 200 applies
    // to the look-up alone, while the artist search asks for one entry.
    EXPECT_EQ(targets(),
        (QList<QByteArray> {"/search?term=Lantern%20Bay&entity=musicArtist&limit=1&country=us",
            "/lookup?id=909253&entity=album&limit=200&country=us"}));
    ASSERT_EQ(albums.size(), 2);
    EXPECT_EQ(albums[0].title, QStringLiteral("Harbour Road"));
    EXPECT_EQ(albums[1].title, QStringLiteral("Everglow (Live)"));
    EXPECT_EQ(albums[1].year, 1999);
}

// No artist number: no look-up. Replies that do not decode give nothing.
TEST_F(ITunesSearchTest, UnknownArtistsAndUndecodableReplies)
{
    const QString artist = QStringLiteral("Nobody");
    const int limit = 200;
    answer("itunes-empty.json", "itunes-empty.json", "itunes-lookup.json");
    EXPECT_TRUE(run(client.iTunesArtistAlbums(artist, limit, automatic)).isEmpty());
    // The handler has albums ready for a look-up, so the count of one request is what proves that
    // none was sent.
    EXPECT_EQ(server.requests().size(), 1);

    answer("itunes-artist-first-without-id.json", "itunes-empty.json", "itunes-lookup.json");
    EXPECT_EQ(run(client.iTunesArtistID(artist, automatic)), std::nullopt);
    // The same call with a usable reply finds the number, so the empty result above is due to the
    // reply and not to the name.
    answer("itunes-artist.json", "itunes-empty.json", "itunes-lookup.json");
    EXPECT_EQ(run(client.iTunesArtistID(artist, automatic)), 909253);

    const QString term = QStringLiteral("Harbour");
    // In turn: no results, results that are an object, a title that is a number, an array at the
    // top, and no JSON at all. Each goes through the album and the artist decoding, and neither
    // may fail or invent an entry.
    for (const QByteArray &reply : {QByteArray(R"({"resultCount":0})"), QByteArray(R"({"results":{}})"),
             QByteArray(R"({"results":[{"collectionName":7,"artworkUrl100":"https://a.invalid/100x100bb.jpg"}]})"),
             QByteArray(R"([{"results":[]}])"), QByteArray("<html>busy</html>")}) {
        SCOPED_TRACE(reply.toStdString());
        server.setHandler([reply](const test::RecordedRequest &) { return FakeHttpResponse::json(reply); });
        EXPECT_TRUE(run(client.iTunesAlbums(term, limit, automatic)).isEmpty());
        EXPECT_EQ(run(client.iTunesArtistID(term, automatic)), std::nullopt);
    }
    // A number sent as text is not converted: the same digits count only as a JSON number.
    server.setHandler(
        [](const test::RecordedRequest &) { return FakeHttpResponse::json(R"({"results":[{"artistId":"909253"}]})"); });
    EXPECT_EQ(run(client.iTunesArtistID(term, automatic)), std::nullopt);
}
