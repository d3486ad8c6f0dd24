// The portrait store: shared loads, pictures kept once, and its downloads
// against a loopback fake.
#include "tests/artists/artist_notes_fixture.h"

#include "velmo/artists/artist_notes_service.h"
#include "velmo/artists/artist_portrait_store.h"

#include <QSignalSpy>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

class ArtistPortraitStoreTest : public test::ArtistNotesFixture {
protected:
    ArtistNotesService notes {ArtistNotesService::Options {
        std::nullopt, [this](QString artist) { return sources.fetchDeezerPhoto(artist); }, {}}};
    ArtistPortraitStore store {&notes, &session};
};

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
    std::optional<QByteArray> answer;
    const ArtistPortraitStore::Loader loader = [&calls, &answer]() -> QCoro::Task<std::optional<QByteArray>> {
        ++calls;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        std::optional<QByteArray> bytes = answer;
        co_return bytes;
    };
    EXPECT_EQ(run(loadTen(store, loader)), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(store.images().isEmpty());
    EXPECT_EQ(changes.size(), 0);

    answer = QByteArray("picture");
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
    run(store.loadLocalPortrait(QStringLiteral(" Nova LANE "), false));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(store.images().isEmpty());
    run(store.loadLocalPortrait(QStringLiteral(" Nova LANE "), true));
    EXPECT_EQ(store.images().value(QStringLiteral("local:nova lane")), photo);
    // The lookup got the name as passed.
    const QUrlQuery query(QUrl(QString::fromLatin1(server.requests().first().target)).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral(" Nova LANE "));
}

TEST_F(ArtistPortraitStoreTest, OnlyImagesAnsweredWith2xxAreDownloaded)
{
    answer("/art.jpg", FakeHttpResponse::image(photo, "image/jpeg"));
    answer("/page", FakeHttpResponse::text("<html>ok</html>"));
    answer("/gone.jpg", FakeHttpResponse(404, {}, photo));
    EXPECT_EQ(run(store.downloadPortrait(QUrl(address("/art.jpg")))), photo);
    EXPECT_EQ(run(store.downloadPortrait(QUrl(address("/page")))), std::nullopt);
    EXPECT_EQ(run(store.downloadPortrait(QUrl(address("/gone.jpg")))), std::nullopt);
    EXPECT_EQ(run(store.downloadPortrait(QUrl(QStringLiteral("file:///etc/hostname")))), std::nullopt);

    const qsizetype seen = server.requests().size();
    run(store.loadAppleMusicPortrait(QStringLiteral("42"), QUrl()));
    EXPECT_EQ(server.requests().size(), seen);
    run(store.loadAppleMusicPortrait(QStringLiteral("42"), QUrl(address("/art.jpg"))));
    EXPECT_EQ(store.images().value(QStringLiteral("apple-music:42")), photo);
}

} // namespace
