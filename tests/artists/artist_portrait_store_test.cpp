// The portrait store: shared loads, pictures kept once, and its downloads
// against a loopback fake.
#include "tests/artists/artist_notes_fixture.h"

#include "tests/support/qt_waits.h"
#include "velmo/artists/apple_music_artist_portrait.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/artists/artist_portrait_store.h"

#include <QSignalSpy>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

// Each test gets a notes service and a store built on it. The store is handed plain pointers to
// the notes and the session, so it is declared after the notes and destroyed before them.
class ArtistPortraitStoreTest : public test::ArtistNotesFixture {
protected:
    // Of the three options only the Deezer photo lookup is supplied, and it goes through the
    // fixture's sources to the fake server. Local portraits can therefore come from nowhere else.
    ArtistNotesService notes {ArtistNotesService::Options {
        std::nullopt, [this](QString artist) { return sources.fetchDeezerPhoto(artist); }, {}}};
    ArtistPortraitStore store {&notes, &session};
};

// Returns how many of ten loads of one key ended with bytes. All ten are started before the first
// is awaited: QCoro tasks run as soon as they are created, so the loads overlap. Awaiting inside
// the first loop would turn them into ten loads in a row.
QCoro::Task<int> loadTen(ArtistPortraitStore &store, ArtistPortraitStore::Loader loader)
{
    std::vector<QCoro::Task<std::optional<QByteArray>>> loads;
    for (int i = 0; i < 10; ++i)
        loads.push_back(store.load(QStringLiteral("apple-music:1"), loader));
    int found = 0;
    for (QCoro::Task<std::optional<QByteArray>> &load : loads) {
        const std::optional<QByteArray> bytes = co_await load;
        found += bytes ? 1 : 0;
    }
    co_return found;
}

TEST_F(ArtistPortraitStoreTest, TenLoadsOfAKeyRunOneLoaderAndAMissLeavesNoTrace)
{
    QSignalSpy changes(&store, &ArtistPortraitStore::imagesChanged);
    int calls = 0;
    // Captured by reference, so the test changes what the loader delivers between rounds without
    // building a new loader.
    std::optional<QByteArray> answer;
    const ArtistPortraitStore::Loader loader = [&calls, &answer]() -> QCoro::Task<std::optional<QByteArray>> {
        ++calls;
        // The pause keeps the first load unfinished while the other nine arrive. A loader that
        // ended at once would not show that they share it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        std::optional<QByteArray> bytes = answer;
        co_return bytes;
    };
    EXPECT_EQ(run(loadTen(store, loader)), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(store.images().isEmpty());
    EXPECT_EQ(changes.size(), 0);

    answer = QByteArray("picture");
    // A second loader call is expected here: the earlier miss was not remembered, so the key is
    // tried anew. The ten callers share that one call and cause a single change signal.
    EXPECT_EQ(run(loadTen(store, loader)), 10);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(changes.size(), 1);
    // Stored: no loader runs, and nothing replaces the picture.
    answer = QByteArray("another");
    EXPECT_EQ(run(store.load(QStringLiteral("apple-music:1"), loader)), QByteArray("picture"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(ArtistPortraitStoreTest, LocalPortraitsComeFromTheNotesUnderTheFoldedName)
{
    serveNovaLanePhoto();
    // With false the store neither asks the server nor stores anything. The same call with true
    // does both.
    run(store.loadLocalPortrait(QStringLiteral(" Nova LANE "), false));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(store.images().isEmpty());
    run(store.loadLocalPortrait(QStringLiteral(" Nova LANE "), true));
    EXPECT_EQ(store.images().value(QStringLiteral("local:nova lane")), photo);
    // The lookup got the name as passed.
    const QUrlQuery query(QUrl(QString::fromLatin1(server.requests().first().target)).query());
    // Full decoding turns the escaped blanks back into spaces, so the outer blanks of the name can
    // be compared.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral(" Nova LANE "));
}

TEST_F(ArtistPortraitStoreTest, OnlyImagesAnsweredWith2xxAreDownloaded)
{
    answer("/art.jpg", FakeHttpResponse::image(photo, "image/jpeg"));
    answer("/page", FakeHttpResponse::text("<html>ok</html>"));
    answer("/gone.jpg", FakeHttpResponse(404, {}, photo));
    EXPECT_EQ(run(store.downloadPortrait(QUrl(address("/art.jpg")))), photo);
    // Status 200 alone is not enough: this answer is text, so no picture comes back.
    EXPECT_EQ(run(store.downloadPortrait(QUrl(address("/page")))), std::nullopt);
    EXPECT_EQ(run(store.downloadPortrait(QUrl(address("/gone.jpg")))), std::nullopt);
    EXPECT_EQ(run(store.downloadPortrait(QUrl(QStringLiteral("file:///etc/hostname")))), std::nullopt);

    // The downloads above already reached the server, so the empty address is judged by the count
    // staying the same, not by a count of zero.
    const qsizetype seen = server.requests().size();
    run(store.loadAppleMusicPortrait(QStringLiteral("42"), QUrl()));
    EXPECT_EQ(server.requests().size(), seen);
    run(store.loadAppleMusicPortrait(QStringLiteral("42"), QUrl(address("/art.jpg"))));
    EXPECT_EQ(store.images().value(QStringLiteral("apple-music:42")), photo);
}

// The round picture's state: ten rows of one artist download it once; a
// miss keeps the placeholder until the picture shows again.
TEST_F(ArtistPortraitStoreTest, TenPicturesOfOneArtistLoadOnceAndAMissIsTriedAtTheNextShowing)
{
    answer("/art/7/600x600bb.jpg", FakeHttpResponse(200, {{"Content-Type", "image/jpeg"}}, photo, 50));
    const QString artwork = address("/art/7/{w}x{h}bb.jpg");
    // Builds one picture as a row would show it. The store is set last, when id and artwork are
    // already in place.
    const auto showing = [&](const QString &id, const QString &art) {
        auto portrait = std::make_unique<AppleMusicArtistPortrait>();
        portrait->setArtistId(id);
        portrait->setArtwork(art);
        portrait->setPortraits(&store);
        return portrait;
    };
    std::vector<std::unique_ptr<AppleMusicArtistPortrait>> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(showing(QStringLiteral("7"), artwork));
    // The source is still empty right after setup, because the picture arrives later through the
    // event loop.
    EXPECT_TRUE(rows.front()->source().isEmpty());
    VELMO_TRY_VERIFY(!rows.back()->source().isEmpty(), 5000);
    for (const auto &row : rows)
        EXPECT_EQ(row->source(), QUrl(QStringLiteral("image://portraits/apple-music:7")));
    // The template's {w} and {h} were both filled with 600, and ten rows led to one request.
    EXPECT_EQ(paths(), QList<QByteArray> {"/art/7/600x600bb.jpg"});

    // Not found: nothing stored; the same row asks no more, a new showing does.
    const QString missing = address("/art/8/{w}x{h}bb.jpg");
    const auto miss = showing(QStringLiteral("8"), missing);
    VELMO_TRY_VERIFY(server.requests().size() == 2, 5000);
    // Gives the answer time to come back, so an empty source means a miss and not a load still
    // under way.
    QTest::qWait(50);
    EXPECT_TRUE(miss->source().isEmpty());
    miss->setArtwork(missing);
    QTest::qWait(50);
    // One request for artist 7 and one for artist 8. Setting the same artwork again on the same
    // row added none.
    EXPECT_EQ(server.requests().size(), 2);
    const auto again = showing(QStringLiteral("8"), missing);
    VELMO_TRY_VERIFY(server.requests().size() == 3, 5000);
    // Without artwork nothing is fetched.
    const auto none = showing(QStringLiteral("9"), QString());
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_TRUE(none->source().isEmpty());
    // The font changes between 80 and 81, so 80 still belongs to the smaller style.
    EXPECT_EQ(AppleMusicArtistPortrait::placeholderFont(80), QStringLiteral("title3"));
    EXPECT_EQ(AppleMusicArtistPortrait::placeholderFont(81), QStringLiteral("largeTitle"));
}

} // namespace
