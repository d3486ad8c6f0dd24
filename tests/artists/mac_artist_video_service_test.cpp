// The video service's queue, cache and file over a scripted lookup and a
// clock the test moves.
#include "tests/artists/video_service_fixture.h"

#include "tests/support/test_files.h"
#include "velmo/library/name_keys.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace velmo;
using test::noisyImage;

namespace {

const QString kNovaLane = QStringLiteral("Nova Lane");

class MacArtistVideoServiceTest : public test::VideoServiceFixture {
protected:
    MacArtistVideo cached(const QString &key, const QString &artist, double ageSeconds) const
    {
        return {artist, QStringLiteral("OLDVIDEO001"), QStringLiteral("Old"),
            stableFileKey(key) + QStringLiteral(".jpg"), clock.now().addingSeconds(-ageSeconds)};
    }

    // videos.json and a thumbnail for every video.
    void writeCache(const QHash<QString, MacArtistVideo> &videos, const QHash<QString, Date> &misses) const
    {
        QDir().mkpath(folder);
        test::writeFile(
            path(MacArtistVideoService::kCacheFileName), MacArtistVideoService::State {videos, misses}.encoded());
        for (const MacArtistVideo &video : videos)
            test::writeFile(path(video.thumbnailFile), noisyImage(7));
    }

    std::optional<MacArtistVideoService::State> savedState() const
    {
        const std::optional<QJsonDocument> document
            = QJsonDocument::fromJson(test::readFile(path(MacArtistVideoService::kCacheFileName)));
        return MacArtistVideoService::State::decode(*document);
    }

    QStringList damagedFiles() const
    {
        return QDir(folder).entryList({QStringLiteral("videos.damaged-*.json")}, QDir::Files);
    }
};

} // namespace

// A found video is looked up again once it is 30 days old, unless a miss of
// less than a day blocks it; a date in the future blocks nothing.
TEST_F(MacArtistVideoServiceTest, WhoIsDue)
{
    constexpr double kHour = 3600;
    struct Case {
        const char *name;
        std::optional<double> videoAge;
        std::optional<double> missAge;
        bool lookedUp;
    };
    const Case cases[] = {
        {"nothing known", std::nullopt, std::nullopt, true},
        {"a video of 29 days", 29 * kDay, std::nullopt, false},
        {"a video of 30 days", 30 * kDay, std::nullopt, true},
        {"a video of 30 days and a miss of an hour", 30 * kDay, kHour, false},
        {"a video of 30 days and a miss of a day", 30 * kDay, kDay, true},
        {"a video dated tomorrow", -kDay, std::nullopt, true},
        {"a miss of 23 hours", std::nullopt, 23 * kHour, false},
        {"a miss of 24 hours", std::nullopt, 24 * kHour, true},
        {"a miss dated tomorrow", std::nullopt, -kDay, true},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder = home.filePath(QStringLiteral("case-%1").arg(++index));
        QHash<QString, MacArtistVideo> videos;
        QHash<QString, Date> misses;
        if (c.videoAge)
            videos.insert("nova lane", cached("nova lane", kNovaLane, *c.videoAge));
        if (c.missAge)
            misses.insert("nova lane", clock.now().addingSeconds(-*c.missAge));
        writeCache(videos, misses);
        script->asked.clear();
        make().refresh({kNovaLane}, true);
        EXPECT_EQ(script->asked, c.lookedUp ? QStringList {kNovaLane} : QStringList {});
        ASSERT_TRUE(drain());
    }
}

// A video whose thumbnail went is dropped, announced, and looked up at once,
// whatever its age and its misses.
TEST_F(MacArtistVideoServiceTest, DeletedThumbnailDropsTheEntry)
{
    writeCache({{"nova lane", cached("nova lane", kNovaLane, kDay)}}, {{"nova lane", clock.now().addingSeconds(-60)}});
    MacArtistVideoService &videos = make();
    ASSERT_TRUE(videos.video(kNovaLane));
    ASSERT_TRUE(QFile::remove(path(videos.video(kNovaLane)->thumbnailFile)));
    QSignalSpy changes(&videos, &MacArtistVideoService::videosChanged);

    script->hold = true;
    videos.refresh({kNovaLane}, true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(videos.video(kNovaLane));
    EXPECT_EQ(script->asked, QStringList {kNovaLane});
    script->hold = false;
    ASSERT_TRUE(drain());
}

// One queue entry per artist key, named as first written; names without a
// key are never looked up.
TEST_F(MacArtistVideoServiceTest, OneEntryPerArtistKey)
{
    script->find(kNovaLane, "NOVALANE001", noisyImage(1));
    MacArtistVideoService &videos = make();
    script->hold = true;
    videos.refresh({" Nova Lane\n", " nova lane ", "NOVA LANE", "Various Artists", "", "  ", "Beyoncé"}, true);
    EXPECT_EQ(script->asked, QStringList {kNovaLane});
    EXPECT_EQ(videos.queuedArtists(), QStringList {"Beyoncé"});
    script->hold = false;
    ASSERT_TRUE(drain());

    ASSERT_TRUE(videos.video("nova lane"));
    EXPECT_EQ(videos.video("nova lane"), videos.video(kNovaLane));
    EXPECT_EQ(videos.video(kNovaLane)->artist, kNovaLane);
    EXPECT_FALSE(videos.video("Various Artists"));
    EXPECT_EQ(script->asked, QStringList({kNovaLane, "Beyoncé"}));
}

// A refresh during a lookup queues only the new artists; the pause falls
// between two artists, never after the last; the worker ends with the file
// holding what it found.
TEST_F(MacArtistVideoServiceTest, QueueAndPauses)
{
    const QByteArray thumbnail = noisyImage(2);
    script->find("Alpha", "ALPHAVIDEO1", thumbnail);
    script->find("Cobalt", "COBALTVIDE1", noisyImage(3));
    MacArtistVideoService &videos = make();
    QSignalSpy working(&videos, &MacArtistVideoService::isWorkingChanged);
    const Date start = clock.now();
    script->hold = true;
    videos.refresh({"Alpha", "Bravo"}, true);
    EXPECT_TRUE(videos.isWorking());
    videos.refresh({"alpha", "Cobalt", "Bravo"}, true);
    EXPECT_EQ(videos.queuedArtists(), QStringList({"Bravo", "Cobalt"}));
    script->hold = false;

    std::vector<double> pauses;
    ASSERT_TRUE(drain(&pauses));
    EXPECT_EQ(script->asked, QStringList({"Alpha", "Bravo", "Cobalt"}));
    ASSERT_EQ(pauses.size(), 2u);
    for (const double pause : pauses)
        EXPECT_NEAR(pause, 0.3, 1e-6);
    EXPECT_FALSE(videos.isWorking());
    EXPECT_EQ(working.count(), 2);

    const std::optional<MacArtistVideoService::State> saved = savedState();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->videos, videos.videos());
    EXPECT_EQ(saved->misses, videos.misses());
    EXPECT_EQ(saved->videos.keys().size(), 2);
    EXPECT_EQ(saved->misses.keys(), QStringList {"bravo"});
    const MacArtistVideo alpha = saved->videos.value("alpha");
    EXPECT_EQ(alpha.thumbnailFile, stableFileKey("alpha") + ".jpg");
    EXPECT_EQ(test::readFile(path(alpha.thumbnailFile)), thumbnail);
    EXPECT_EQ(alpha.fetched, start);
}

// A failed lookup keeps the old video and records a miss; a found one ends
// an old miss. Bytes that are no image are a miss, and nothing is written.
TEST_F(MacArtistVideoServiceTest, MissesAndFinds)
{
    writeCache({{"nova lane", cached("nova lane", kNovaLane, 40 * kDay)}},
        {{"cobalt", clock.now().addingSeconds(-2 * kDay)}, {"bravo", clock.now().addingSeconds(-2 * kDay)}});
    script->find("Cobalt", "COBALTVIDE1", noisyImage(3));
    script->find("Bravo", "BRAVOVIDEO1", "not an image, though long enough to pass for one");
    MacArtistVideoService &videos = make();
    const MacArtistVideo old = *videos.video(kNovaLane);
    const Date start = clock.now();
    videos.refresh({kNovaLane, "Cobalt", "Bravo"}, true);
    ASSERT_TRUE(drain());

    EXPECT_EQ(videos.video(kNovaLane), old);
    EXPECT_EQ(videos.misses().value("nova lane"), start);
    EXPECT_FALSE(videos.misses().contains("cobalt"));
    EXPECT_TRUE(videos.video("Cobalt"));
    EXPECT_EQ(videos.misses().value("bravo"), clock.now());
    EXPECT_FALSE(videos.video("Bravo"));
    EXPECT_FALSE(QFile::exists(path(stableFileKey("bravo") + ".jpg")));
    EXPECT_EQ(savedState()->misses, videos.misses());
}

// A file that does not read is an empty cache, put aside before the next
// save replaces it.
TEST_F(MacArtistVideoServiceTest, FileThatDoesNotRead)
{
    const QByteArray video = R"({"artist":"Nova Lane","videoID":"NOVALANE001","title":"T","thumbnailFile":"a.jpg",)";
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"without misses", R"({"videos":{}})"},
        {"a fetched as text", R"({"videos":{"nova lane":)" + video + R"("fetched":"yesterday"}},"misses":{}})"},
        {"a video without its title",
            R"({"videos":{"x":{"artist":"X","videoID":"1","thumbnailFile":"a.jpg","fetched":1}},"misses":{}})"},
        {"a miss as text", R"({"videos":{},"misses":{"x":"now"}})"},
        {"not JSON", "{\"videos\":"},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder = home.filePath(QStringLiteral("case-%1").arg(++index));
        QDir().mkpath(folder);
        test::writeFile(path("a.jpg"), noisyImage(1));
        test::writeFile(path(MacArtistVideoService::kCacheFileName), c.bytes);
        script->find("Cobalt", "COBALTVIDE1", noisyImage(3));
        MacArtistVideoService &videos = make();
        EXPECT_TRUE(videos.videos().isEmpty());
        EXPECT_TRUE(videos.misses().isEmpty());
        EXPECT_TRUE(damagedFiles().isEmpty());

        videos.refresh({"Cobalt"}, true);
        ASSERT_TRUE(drain());
        ASSERT_EQ(damagedFiles().size(), 1);
        EXPECT_EQ(test::readFile(path(damagedFiles().first())), c.bytes);
        ASSERT_TRUE(savedState());
        EXPECT_EQ(savedState()->videos.keys(), QStringList {"cobalt"});
    }
}

TEST_F(MacArtistVideoServiceTest, OfflineRefreshQueuesNothing)
{
    MacArtistVideoService &videos = make();
    QSignalSpy working(&videos, &MacArtistVideoService::isWorkingChanged);
    videos.refresh({kNovaLane}, false);
    EXPECT_TRUE(script->asked.isEmpty());
    EXPECT_FALSE(videos.isWorking());
    EXPECT_EQ(working.count(), 0);
    EXPECT_FALSE(QFile::exists(path(MacArtistVideoService::kCacheFileName)));
}

// Online features going off end the worker: the artists not looked up yet
// leave the queue without a miss, and a refused lookup is no miss either; a
// later refresh with online features on queues them again.
TEST_F(MacArtistVideoServiceTest, OnlineFeaturesOffEndTheWorker)
{
    script->find("Alpha", "ALPHAVIDEO1", noisyImage(2));
    MacArtistVideoService &videos = make();
    script->hold = true;
    videos.refresh({"Alpha", "Bravo", "Cobalt", "Delta"}, true);
    online.setEnabled(false);
    script->hold = false;
    // No pause is waited: it ends at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videos.isWorking(); }, 15000));
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(script->asked, QStringList {"Alpha"});
    EXPECT_TRUE(videos.misses().isEmpty());
    EXPECT_TRUE(videos.queuedArtists().isEmpty());

    // A lookup the session refused.
    online.setEnabled(true);
    script->answers.insert("Bravo", {std::nullopt, true});
    script->hold = true;
    videos.refresh({"Alpha", "Bravo", "Cobalt", "Delta"}, true);
    online.setEnabled(false);
    script->hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videos.isWorking(); }, 15000));
    EXPECT_EQ(script->asked, QStringList({"Alpha", "Bravo"}));
    EXPECT_TRUE(videos.misses().isEmpty());

    online.setEnabled(true);
    videos.refresh({"Alpha", "Bravo", "Cobalt", "Delta"}, true);
    ASSERT_TRUE(drain());
    EXPECT_EQ(script->asked, QStringList({"Alpha", "Bravo", "Bravo", "Cobalt", "Delta"}));
    EXPECT_EQ(videos.misses().keys().size(), 2);
}
