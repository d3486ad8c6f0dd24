// The daily artist news feed over a library in a temporary home, a scripted
// fetch and an injected clock.
#include "platform/user_defaults.h"
#include "tests/library/track_fixture.h"
#include "tests/support/temp_home.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using ArtistNews = AIService::ArtistNews;

namespace {

// Answers every artist with one sourced story, fails or cancels the ones
// named so, and records what it was asked.
struct ScriptedNews {
    // Holds one entry per fetch in the order asked, repeats included, so its size is the number of
    // fetches made since it was last cleared.
    QStringList asked;
    // Keyed by the exact artist name. An entry stays after it was used, so a later fetch of that
    // artist fails again until the test removes it.
    QHash<QString, Error> failures;

    // The artist and the time are taken by value, so the coroutine keeps its own copies. The
    // script is only pointed to and must outlive the task.
    static QCoro::Task<Result<ArtistNews>> answer(ScriptedNews *script, QString artist, QDateTime now)
    {
        // Recorded before the failure check, so a fetch that fails counts as asked too.
        script->asked.append(artist);
        if (script->failures.contains(artist))
            co_return script->failures.value(artist);
        co_return ArtistNews {artist, QStringLiteral("Fresh news of ") + artist, QStringLiteral("Summary."),
            {{QStringLiteral("Daily Post"), QStringLiteral("https://news.example.org/rss/articles/1")}}, std::nullopt,
            now, ArtistNews::kSourceVersion};
    }
};

// Pads the number to two digits, so that sorting by name gives the order of the numbers: "Artist
// 02" comes before "Artist 10". candidates() relies on this.
QString artistName(int i)
{
    return QStringLiteral("Artist %1").arg(i, 2, 10, QLatin1Char('0'));
}

class ArtistNewsServiceTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        QList<MacTrack> tracks;
        for (int i = 1; i <= 25; ++i) {
            // The track ids are not padded: t3 belongs to "Artist 03" and t7 to "Artist 07". The
            // favourite and the play times set below refer to these ids.
            tracks.append(test::makeTrack({.id = QStringLiteral("t%1").arg(i),
                .artist = artistName(i),
                .album = QStringLiteral("Album %1").arg(i),
                .albumArtist = artistName(i)}));
        }
        library.setTracks(tracks);
        library.setFavoriteIDs({QStringLiteral("t3")});
        // The larger value is the later play, so t7 at 200 puts "Artist 07" ahead of "Artist 05"
        // at 100.
        defaults.set(MusicLibrary::kLastPlayedKey, QVariantMap {{"t7", 200.0}, {"t5", 100.0}});
        // A day whose count is a multiple of five starts the window at 0.
        while (ArtistNewsService::dayNumber(now) % 5 != 0)
            now = now.addDays(1);
    }

    // Each service made here uses the same cache file, so making a second one acts as a restart.
    // The callbacks read the script and the clock when they are called, so a test can change
    // either after the service exists.
    std::unique_ptr<ArtistNewsService> makeService()
    {
        return std::make_unique<ArtistNewsService>(model,
            ArtistNewsService::Options {cachePath(),
                [this](QString artist, QDateTime at) { return ScriptedNews::answer(&news, std::move(artist), at); },
                [this] { return now; }});
    }

    QString cachePath() const { return home.filePath(QStringLiteral("artist-news-cache.json")); }

    // Drives one refresh to its end by running the event loop for up to five seconds. The
    // assertion returns from this helper only, so after a timeout the calling test goes on, marked
    // as failed.
    void refresh(ArtistNewsService &service, bool force = false)
    {
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters, which live in the
        // coroutine's frame. Captures would belong to the temporary lambda, which is gone after
        // this statement.
        QCoro::Task<> running = [](ArtistNewsService &s, bool f, bool &end) -> QCoro::Task<> {
            QCoro::Task<> refreshing = s.refresh(f);
            co_await refreshing;
            end = true;
        }(service, force, done);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000)) << "the refresh did not end";
    }

    // A file that cannot be opened gives an empty object, so a test can poll this until the cache
    // has been written.
    QJsonObject savedCache() const
    {
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // 03 (favourite), 07 and 05 (played, latest first), then the rest by name.
    QStringList candidates() const
    {
        // The loop passes over these three, so each of the 25 artists is listed once.
        QStringList names {artistName(3), artistName(7), artistName(5)};
        for (int i = 1; i <= 25; ++i) {
            if (!names.contains(artistName(i)))
                names.append(artistName(i));
        }
        return names;
    }

    // The order of these members matters: the model is built over the library and the defaults, so
    // both have to come first.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    MacLibrary library {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
    MusicLibrary model {library, defaults, home.filePath(QStringLiteral("model"))};
    // Only a starting point: SetUp moves it on by up to four days to reach a day number that
    // divides by five.
    QDateTime now {QDate(2026, 12, 14), QTime(9, 0)};
    ScriptedNews news;
};

// With 25 candidates and a step of ten, the start is the day number times ten, modulo 25. From an
// aligned day that gives 0, 10, 20, then 30 - 25 = 5, then 15, and the sixth day would be 0 again.
TEST_F(ArtistNewsServiceTest, TheSelectionMovesOnByTenEachDay)
{
    const std::unique_ptr<ArtistNewsService> service = makeService();
    const QStringList all = candidates();
    for (const int start : {0, 10, 20, 5, 15}) {
        SCOPED_TRACE(start);
        // The window wraps round the end of the list: a start of 20 takes the last five candidates
        // and then the first five.
        QStringList expected = (all.mid(start) + all.mid(0, start)).mid(0, 10);
        EXPECT_EQ(service->dailyArtists(now), expected);
        now = now.addDays(1);
    }
    EXPECT_EQ(ArtistNewsService::dayNumber(QDateTime(QDate(1, 1, 1), QTime(12, 0))), 1);
}

TEST_F(ArtistNewsServiceTest, OneFetchPerArtistADayAndTheCacheKeepsThem)
{
    std::unique_ptr<ArtistNewsService> service = makeService();
    refresh(*service);
    const QStringList today = candidates().mid(0, 10);
    // Compares the order as well as the names: fetches follow the ranking of the candidates.
    EXPECT_EQ(news.asked, today);
    ASSERT_EQ(service->feed().size(), 10);
    EXPECT_EQ(service->feed().front().artist, artistName(3));
    EXPECT_FALSE(service->isLoading());

    // The clock has not moved, so each of the ten stories is still today's and no artist is asked
    // again.
    refresh(*service);
    EXPECT_EQ(news.asked.size(), 10);
    EXPECT_EQ(service->feed().size(), 10);

    // The test waits for the file, since the end of a refresh does not promise that the cache is
    // already on disk.
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedCache().size() == 10; }, 5000));
    // The cache key is the name in lower case, while the entry itself keeps the artist's own
    // spelling.
    const QJsonObject entry = savedCache().value(QStringLiteral("artist 03")).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("artist")).toString(), artistName(3));
    EXPECT_EQ(entry.value(QStringLiteral("sourceVersion")).toInt(), 2);
    EXPECT_EQ(entry.value(QStringLiteral("fetched")).toDouble(), Date::fromDateTime(now).sinceReference());
    EXPECT_EQ(entry.value(QStringLiteral("sources")).toArray().size(), 1);
    // Each brief's members are written in their own order.
    QFile file(cachePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The order is checked on the raw bytes because QJsonObject sorts its keys: once parsed,
    // "fetched" would stand before "headline" whatever the file says.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(R"("artist 03":{"artist":")")) << bytes.toStdString();
    EXPECT_LT(bytes.indexOf(R"("headline")"), bytes.indexOf(R"("fetched")"));

    // A restart shows the cached feed at once and asks nothing that day.
    service = makeService();
    // The feed is full before any refresh, so it can only come from the cache file.
    EXPECT_EQ(service->feed().size(), 10);
    refresh(*service);
    EXPECT_EQ(news.asked.size(), 10);
    // A forced refresh passes over today's stories and asks all ten again, which brings the count
    // from 10 to 20.
    refresh(*service, true);
    EXPECT_EQ(news.asked.size(), 20);
}

TEST_F(ArtistNewsServiceTest, AFailureStopsTheRefreshAndKeepsWhatWasCached)
{
    const QStringList today = candidates().mid(0, 10);
    // Yesterday's story of the fifth artist, and one without a version.
    ArtistNews old {today[4], QStringLiteral("Old news"), QStringLiteral("Summary."),
        {{QStringLiteral("Paper"), QStringLiteral("https://a.example/1")}}, std::nullopt, now.addDays(-1), 2};
    QJsonObject unversioned = old.toJson();
    unversioned.remove(QStringLiteral("sourceVersion"));
    {
        // The block ends the file's life, which flushes and closes it, before the service below
        // reads the same path.
        QFile file(cachePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QJsonDocument(QJsonObject {{today[4].toLower(), old.toJson()}, {QStringLiteral("gone"), unversioned}})
                .toJson());
    }
    const std::unique_ptr<ArtistNewsService> service = makeService();
    // The entry without a version is dropped on loading. Yesterday's story is kept, although it is
    // too old to spare its artist a fetch.
    EXPECT_EQ(service->cache().keys(), QStringList {today[4].toLower()});

    news.failures.insert(today[2], Error::failure(QStringLiteral("The news source is busy.")));
    refresh(*service);
    // Artists are asked one after another and the first error ends the run, so the fourth to the
    // tenth are not reached.
    EXPECT_EQ(news.asked, today.mid(0, 3));
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(service->error(), QStringLiteral("The news source is busy."));
    QStringList shown;
    for (const ArtistNews &entry : service->feed())
        shown.append(entry.headline);
    // The feed follows the day's ranking: two fresh stories, then the old one of the fifth artist.
    // The third and the fourth have nothing cached and leave no gap.
    EXPECT_EQ(shown,
        (QStringList {QStringLiteral("Fresh news of ") + today[0], QStringLiteral("Fresh news of ") + today[1],
            QStringLiteral("Old news")}));
    // Three entries are the two fresh stories and the old one. What was fetched before the failure
    // is saved all the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedCache().size() == 3; }, 5000));
    EXPECT_FALSE(savedCache().contains(QStringLiteral("gone")));

    // A cancelled fetch (online features off) ends it quietly.
    news.asked.clear();
    news.failures.insert(today[0], Error::cancelled());
    // Forced, because the first artist already has a story of today and would not be asked
    // otherwise.
    refresh(*service, true);
    EXPECT_EQ(news.asked, QStringList {today[0]});
    // The message of the failed refresh before is gone as well.
    EXPECT_EQ(service->error(), std::nullopt);
    EXPECT_FALSE(service->isLoading());
}

} // namespace
