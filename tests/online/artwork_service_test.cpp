// The cover searches over loopback fakes of iTunes, MusicBrainz and the
// Cover Art Archive, read through the fakes' request logs.
#include "tests/online/fake_catalogue.h"
#include "tests/online/online_fixture.h"

using namespace velmo;
using test::FakeCatalogue;

namespace {

using Album = FakeCatalogue::Album;
using Group = FakeCatalogue::Group;

class ArtworkServiceTest : public test::OnlineFixture {
protected:
    void SetUp() override
    {
        test::OnlineFixture::SetUp();
        catalogue.serveOn(server);
    }

    QStringList asked() const { return test::describeRequests(server.requests()); }

    std::optional<QByteArray> best(
        const QString &artist, const QString &album, std::optional<qint64> year, const QStringList &trackArtists = {})
    {
        return run(service.bestArtwork(artist, album, year, trackArtists, {}));
    }

    static QStringList titles(const QList<ArtworkCandidate> &candidates)
    {
        QStringList list;
        for (const ArtworkCandidate &candidate : candidates)
            list.append(candidate.title + QLatin1Char('/') + candidate.artist);
        return list;
    }

    FakeCatalogue catalogue;
    ArtworkService::Service service {client};
    const QString harbour = QStringLiteral("Harbour Road");
    const QString lantern = QStringLiteral("Lantern Bay");
};

const QString kMusicBrainzQuery = QStringLiteral("releasegroup:\"Harbour Road\" AND artist:\"Lantern Bay\"");

} // namespace

// Phase 1 downloads only the kept iTunes candidate nearest the year; when
// that image fails, the look-up goes straight to MusicBrainz and never tries
// the other iTunes candidate that passed.
TEST_F(ArtworkServiceTest, BestArtworkDownloadsOneITunesImageThenTurnsToMusicBrainz)
{
    catalogue.albumsByTerm[QStringLiteral("Lantern Bay Harbour Road")]
        = {{harbour, lantern, 1999, QStringLiteral("old")}, {harbour, lantern, 2016, QStringLiteral("new")},
            {QStringLiteral("Far Shore"), lantern, 2018, {}}};
    catalogue.albumsByArtist[lantern] = {{harbour, lantern, 2016, QStringLiteral("new")}};
    catalogue.groupsByQuery[kMusicBrainzQuery] = {{QStringLiteral("g1"), harbour, lantern, QStringLiteral("2016")}};
    catalogue.imageBody = "cover";

    EXPECT_EQ(best(lantern, harbour, 2016), QByteArray("cover"));
    QStringList requests = asked();
    std::sort(requests.begin(), requests.begin() + 3); // the three first requests go out together
    EXPECT_EQ(requests,
        (QStringList {
            "albums Lantern Bay Harbour Road", "artist Lantern Bay", "lookup 1", "image /img/new/600x600bb.jpg"}));

    catalogue.missingImages.insert("/img/new/600x600bb.jpg");
    const qsizetype before = server.requests().size();
    EXPECT_EQ(best(lantern, harbour, 2016), QByteArray("cover"));
    EXPECT_EQ(asked().mid(before + 3),
        (QStringList {
            "image /img/new/600x600bb.jpg", "musicbrainz " + kMusicBrainzQuery, "image /release-group/g1/front-500"}));
}

// Without an artist the first term is the title alone, no artist's albums
// are asked, only various-artists credits pass, and nothing related is tried.
TEST_F(ArtworkServiceTest, AnAlbumWithoutAnArtistTakesOnlyVariousArtists)
{
    catalogue.albumsByTerm[harbour] = {{harbour, lantern, std::nullopt, QStringLiteral("band")},
        {harbour, QStringLiteral("Various Artists"), std::nullopt, QStringLiteral("va")}};
    EXPECT_TRUE(best({}, harbour, std::nullopt, {QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(asked(), (QStringList {"albums Harbour Road", "image /img/va/600x600bb.jpg"}));

    // Nothing passes: MusicBrainz once with the bare title, no phase 3.
    catalogue.albumsByTerm[harbour] = {{harbour, lantern, std::nullopt, QStringLiteral("band")}};
    const qsizetype before = server.requests().size();
    EXPECT_FALSE(best({}, harbour, std::nullopt, {QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(asked().mid(before), (QStringList {"albums Harbour Road", "musicbrainz releasegroup:\"Harbour Road\""}));
}

// A live edition of the same artist, which the strict test refuses, is the
// last resort.
TEST_F(ArtworkServiceTest, RelatedTitlesOfTheArtistComeLast)
{
    const QString unplugged = QStringLiteral("Unplugged");
    catalogue.albumsByTerm[QStringLiteral("Lantern Bay Unplugged")]
        = {{QStringLiteral("Unplugged (Live)"), lantern, 2001, QStringLiteral("live")},
            {QStringLiteral("Unplugged (Live)"), QStringLiteral("Someone Else"), 2001, QStringLiteral("other")}};
    EXPECT_TRUE(best(lantern, unplugged, std::nullopt));
    const QStringList requests = asked();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.constLast(), "image /img/live/600x600bb.jpg");
    EXPECT_TRUE(requests.contains("musicbrainz releasegroup:\"Unplugged\" AND artist:\"Lantern Bay\""));
    EXPECT_FALSE(requests.contains("image /img/other/600x600bb.jpg"));
}

// However the sources finish, the merged lists keep their fixed orders:
// B, C, A for one album; iTunes before MusicBrainz for a free text, whose
// probed release groups come in the order their small images arrived, and a
// group without one is never listed.
TEST_F(ArtworkServiceTest, MergedOrdersHoldWhenTheSourcesAnswerInReverse)
{
    const QString deluxe = QStringLiteral("Harbour Road (Deluxe Edition)");
    catalogue.albumsByTerm[QStringLiteral("Lantern Bay Harbour Road (Deluxe Edition)")]
        = {{QStringLiteral("B1"), lantern, {}, {}}, {QStringLiteral("Shared"), lantern, {}, {}}};
    catalogue.albumsByTerm[QStringLiteral("Lantern Bay Harbour Road")] = {{QStringLiteral("C1"), lantern, {}, {}}};
    catalogue.albumsByArtist[lantern]
        = {{QStringLiteral("A1"), lantern, {}, {}}, {QStringLiteral("Shared"), lantern, {}, {}}};
    // B is slowest; the artist's albums come first.
    server.setHandler([this](const test::RecordedRequest &request) {
        test::FakeHttpResponse response = catalogue.answer(request);
        if (request.target.contains("Deluxe"))
            response.delayMs = 400;
        else if (request.path == "/search" && request.target.contains("entity=album"))
            response.delayMs = 200;
        return response;
    });
    EXPECT_EQ(titles(run(service.iTunesCandidates(lantern, deluxe, automatic))),
        (QStringList {"B1/Lantern Bay", "Shared/Lantern Bay", "C1/Lantern Bay", "A1/Lantern Bay"}));

    catalogue.albumsByTerm[QStringLiteral("Tide")] = {{QStringLiteral("Tide"), lantern, 2001, {}}};
    catalogue.groupsByQuery[QStringLiteral("Tide")] = {{QStringLiteral("slow"), QStringLiteral("Tide I"), lantern, {}},
        {QStringLiteral("fast"), QStringLiteral("Tide II"), lantern, {}},
        {QStringLiteral("gone"), QStringLiteral("Tide III"), lantern, {}},
        {QStringLiteral("same"), QStringLiteral("Tide"), lantern, QStringLiteral("2001")}};
    catalogue.missingImages.insert("/release-group/gone/front-250");
    server.setHandler([this](const test::RecordedRequest &request) {
        test::FakeHttpResponse response = catalogue.answer(request);
        if (request.path == "/release-group/slow/front-250")
            response.delayMs = 400;
        else if (request.path == "/search")
            response.delayMs = 300; // iTunes answers after MusicBrainz
        return response;
    });
    EXPECT_EQ(titles(run(service.search(QStringLiteral("Tide"), 24, automatic))),
        (QStringList {"Tide/Lantern Bay", "Tide II/Lantern Bay", "Tide I/Lantern Bay"}));
    EXPECT_TRUE(asked().contains("musicbrainz Tide"));
}

// Thirty iTunes results fill a limit of 24 although MusicBrainz was asked.
TEST_F(ArtworkServiceTest, FreeTextSearchListsITunesFirstWithinTheLimit)
{
    QList<Album> many;
    for (int i = 0; i < 30; ++i)
        many.append({QStringLiteral("Album %1").arg(i), lantern, {}, {}});
    catalogue.albumsByTerm[lantern] = many;
    catalogue.albumsByArtist[lantern] = {{QStringLiteral("Album 3"), lantern, {}, {}}};
    catalogue.groupsByQuery[lantern] = {{QStringLiteral("g"), QStringLiteral("Elsewhere"), lantern, {}}};
    const QList<ArtworkCandidate> found = run(service.search(lantern, 24, automatic));
    ASSERT_EQ(found.size(), 24);
    EXPECT_EQ(found.first().title, "Album 0");
    EXPECT_EQ(found.last().title, "Album 23");
    EXPECT_TRUE(asked().contains("musicbrainz Lantern Bay"));
}

// A confident iTunes match keeps MusicBrainz out; without one, MusicBrainz
// is asked for 12 groups with the cleaned title, and ranks by score.
TEST_F(ArtworkServiceTest, AlbumSearchAsksMusicBrainzOnlyWithoutAConfidentMatch)
{
    catalogue.albumsByTerm[QStringLiteral("Lantern Bay Harbour Road")]
        = {{QStringLiteral("Far Shore"), lantern, {}, {}}, {harbour, lantern, 2016, {}}};
    const QList<ArtworkCandidate> confident = run(service.search(harbour, lantern, 24, automatic));
    EXPECT_EQ(titles(confident), (QStringList {"Harbour Road/Lantern Bay", "Far Shore/Lantern Bay"}));
    for (const QString &request : asked())
        EXPECT_FALSE(request.startsWith(QStringLiteral("musicbrainz"))) << request.toStdString();

    const qsizetype before = server.requests().size();
    catalogue.albumsByTerm[QStringLiteral("Lantern Bay Harbour Road")]
        = {{QStringLiteral("Far Shore"), lantern, {}, {}}};
    catalogue.groupsByQuery[QStringLiteral("Lantern Bay Harbour Road")]
        = {{QStringLiteral("g1"), harbour, lantern, QStringLiteral("2016")}};
    const QList<ArtworkCandidate> unsure
        = run(service.search(harbour + QStringLiteral(" (Remastered)"), lantern, 24, automatic));
    EXPECT_EQ(titles(unsure), (QStringList {"Harbour Road/Lantern Bay", "Far Shore/Lantern Bay"}));
    const QList<test::RecordedRequest> requests = server.requests().mid(before);
    const auto musicBrainz = std::find_if(requests.cbegin(), requests.cend(),
        [](const test::RecordedRequest &request) { return request.path == "/ws/2/release-group"; });
    ASSERT_NE(musicBrainz, requests.cend());
    EXPECT_TRUE(musicBrainz->target.contains("limit=12"));
    EXPECT_TRUE(musicBrainz->target.contains("query=Lantern%20Bay%20Harbour%20Road"));
}
