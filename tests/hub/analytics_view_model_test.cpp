// The analytics page's model over the real player (on a fake engine) and the
// real library, in Berlin's days: one snapshot per change of the listens or
// the library and one at midnight, the sections' texts and bars, and the Top
// Tracks and Rediscover queues as the stored session keeps them.
#include "tests/playback/player_fixture.h"
#include "velmo/hub/mac_analytics_format.h"
#include "velmo/hub/mac_analytics_insight_view_model.h"
#include "velmo/hub/mac_analytics_metric_visual.h"
#include "velmo/hub/mac_analytics_view_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>

using namespace velmo;

namespace {

const QTimeZone kBerlin("Europe/Berlin");

Date berlin(int month, int day, int hour, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(2026, month, day), QTime(hour, minute), kBerlin));
}

class AnalyticsViewModelTest : public test::PlayerTest {
protected:
    AnalyticsViewModelTest()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        clock = std::make_shared<test::ManualPlayerClock>(berlin(12, 15, 14));
    }
    ~AnalyticsViewModelTest() override { QLocale::setDefault(QLocale::c()); }

    MacListeningEvent event(const QString &trackID, const QString &artist, Date playedAt)
    {
        MacListeningEvent made;
        made.id = QUuid::createUuid();
        made.trackID = trackID;
        made.title = QStringLiteral("Song ") + trackID;
        made.artist = artist;
        made.albumTitle = QStringLiteral("Album ") + trackID;
        made.durationSeconds = 200;
        made.playedAt = playedAt;
        return made;
    }

    // The player made over these stored listens.
    void seed(const QList<MacListeningEvent> &events)
    {
        persistence.saveListening({}, {}, events);
        makePlayer();
    }

    // Library T1–T4; T1 heard 20 days ago and at midnight, T2 at 10:00, a
    // removed track at 11:00.
    void arrangeTheFourTracks()
    {
        library.setTracks(tracks(QStringLiteral("T1 T2 T3 T4")));
        seed({event(QStringLiteral("T1"), QStringLiteral(" Beyoncé "), berlin(11, 25, 9)),
            event(QStringLiteral("T1"), QStringLiteral("beyonce"), berlin(12, 15, 0)),
            event(QStringLiteral("T2"), QStringLiteral("Other"), berlin(12, 15, 10)),
            event(QStringLiteral("gone"), QStringLiteral("Gone Artist"), berlin(12, 15, 11))});
    }

    std::unique_ptr<MacAnalyticsViewModel> makeModel()
    {
        if (!player)
            makePlayer();
        return std::make_unique<MacAnalyticsViewModel>(
            MacAnalyticsViewModel::Services {&library, player.get(), &defaults, clock.get(), kBerlin});
    }

    static QStringList column(const QVariantList &rows, const char *key)
    {
        QStringList values;
        for (const QVariant &row : rows)
            values << row.toMap().value(QString::fromLatin1(key)).toString();
        return values;
    }

    MacLibrary library {std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath())};
};

} // namespace

// A listen and a library change build one snapshot each, whatever reads
// them; a library set to what it holds and other player changes build none.
TEST_F(AnalyticsViewModelTest, OneSnapshotPerChange)
{
    library.setTracks(tracks(QStringLiteral("A B")));
    const auto model = makeModel();
    EXPECT_EQ(model->snapshotBuilds(), 1);
    for (int read = 0; read < 5; ++read) {
        (void)model->metricTiles();
        (void)model->totalListensText();
        (void)model->snapshot();
    }
    EXPECT_EQ(model->snapshotBuilds(), 1);

    QSignalSpy changed(model.get(), &MacAnalyticsViewModel::snapshotChanged);
    player->recordPlay(library.tracks().first(), berlin(12, 15, 13));
    EXPECT_EQ(model->snapshotBuilds(), 2);
    EXPECT_EQ(model->snapshot().totalListens, 1);
    EXPECT_EQ(model->trackRows().size(), 1);

    library.setTracks(tracks(QStringLiteral("A B C")));
    EXPECT_EQ(model->snapshotBuilds(), 3);
    EXPECT_EQ(model->songsText(), "3 songs");
    library.setTracks(tracks(QStringLiteral("A B C")));
    player->setVolume(0.3);
    EXPECT_EQ(model->snapshotBuilds(), 3);
    EXPECT_EQ(changed.size(), 2);
}

// At Berlin's midnight the days move on once, and the next midnight is
// waited for; a timer firing early waits for the day to turn.
TEST_F(AnalyticsViewModelTest, MidnightStartsANewDay)
{
    clock = std::make_shared<test::ManualPlayerClock>(berlin(12, 15, 23));
    library.setTracks(tracks(QStringLiteral("A")));
    seed({event(QStringLiteral("A"), QStringLiteral("Ava"), berlin(12, 15, 22))});
    const auto model = makeModel();
    ASSERT_EQ(model->dailyCounts().size(), 14);
    EXPECT_EQ(model->dailyCounts().last().toInt(), 1);

    clock->advance(3599);
    EXPECT_EQ(model->snapshotBuilds(), 1);
    clock->advance(1);
    EXPECT_EQ(model->snapshotBuilds(), 2);
    EXPECT_EQ(model->dailyCounts().last().toInt(), 0);
    EXPECT_EQ(model->dailyCounts()[12].toInt(), 1);
    EXPECT_EQ(model->snapshot().dailyActivity.last().date, berlin(12, 16, 0));
    ASSERT_TRUE(clock->secondsToNextTimer().has_value());
    EXPECT_DOUBLE_EQ(*clock->secondsToNextTimer(), 24 * 3600);

    clock->advance(24 * 3600);
    EXPECT_EQ(model->snapshotBuilds(), 3);
    EXPECT_EQ(model->dailyCounts()[11].toInt(), 1);
}

// The figures of the four-track library as every section shows them.
TEST_F(AnalyticsViewModelTest, SectionsShowTheSnapshot)
{
    arrangeTheFourTracks();
    const auto model = makeModel();
    EXPECT_EQ(model->totalListensText(), "4");
    EXPECT_EQ(model->playsWord(), "plays");
    EXPECT_EQ(model->pulseSentence(), "Your last 14 days, counted privately on this computer.");
    EXPECT_EQ(model->pulseAccessibleName(), "Listening pulse, 4 total plays. Open details");
    EXPECT_EQ(column(model->metricTiles(), "value"), QStringList({"4", "3", "3", "50%"}));
    EXPECT_EQ(column(model->metricTiles(), "title"),
        QStringList({"Total plays", "Songs heard", "Artists heard", "Library reach"}));
    EXPECT_EQ(column(model->metricTiles(), "insight"),
        QStringList({"totalListens", "songsHeard", "artistsHeard", "libraryReach"}));
    const auto visual = [&](int tile) {
        return model->metricTiles()[tile].toMap().value("visual").value<MacAnalyticsMetricVisual>();
    };
    QList<int> daily(14, 0);
    daily.last() = 3;
    EXPECT_EQ(visual(0), MacAnalyticsMetricVisual::pulse(daily));
    EXPECT_EQ(visual(1), MacAnalyticsMetricVisual::records());
    EXPECT_EQ(visual(2), MacAnalyticsMetricVisual::constellation(3));
    EXPECT_EQ(visual(3), MacAnalyticsMetricVisual::reach(0.5));

    EXPECT_EQ(column(model->artistRows(), "name"), QStringList({"beyonce", "Gone Artist", "Other"}));
    EXPECT_EQ(column(model->artistRows(), "countText"), QStringList({"2 listens", "1 listen", "1 listen"}));
    EXPECT_EQ(column(model->artistRows(), "rank"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(column(model->trackRows(), "title"), QStringList({"Song T1", "Song T2"}));
    EXPECT_EQ(column(model->trackRows(), "detail"), QStringList({"Artist · Album", "Artist · Album"}));

    const QVariantList bars = model->rhythmBars();
    ASSERT_EQ(bars.size(), 14);
    EXPECT_EQ(bars.last().toMap().value("height").toDouble(), 88);
    EXPECT_FALSE(bars.last().toMap().value("empty").toBool());
    EXPECT_EQ(bars.last().toMap().value("weekday").toString(), "T");
    EXPECT_EQ(bars.last().toMap().value("tooltip").toString(), "Dec 15, 2026: 3 listens");
    for (int day = 0; day < 13; ++day) {
        EXPECT_EQ(bars[day].toMap().value("height").toDouble(), 5) << day;
        EXPECT_TRUE(bars[day].toMap().value("empty").toBool()) << day;
    }

    EXPECT_EQ(model->reachText(), "50%");
    EXPECT_EQ(model->reachProgress(), 0.5);
    EXPECT_EQ(model->reachDetail(), "Tracks that have entered your rotation");
    EXPECT_EQ(model->heardText(), "3 heard");
    EXPECT_EQ(model->songsText(), "4 songs");
}

// Nothing heard yet, and one listen only.
TEST_F(AnalyticsViewModelTest, QuietLibrariesShowTheirEmptyTexts)
{
    library.setTracks(tracks(QStringLiteral("A")));
    seed({});
    const auto model = makeModel();
    EXPECT_EQ(model->totalListensText(), "0");
    EXPECT_EQ(model->playsWord(), "plays");
    EXPECT_EQ(model->pulseSentence(), "Your listening story starts with the next song.");
    EXPECT_EQ(column(model->metricTiles(), "value"), QStringList({"0", "0", "0", "0%"}));
    EXPECT_EQ(model->dailyCounts(), QVariantList(14, qint64(0)));
    EXPECT_TRUE(model->artistRows().isEmpty());
    EXPECT_TRUE(model->trackRows().isEmpty());
    EXPECT_EQ(model->reachDetail(), "Every collection has a first spin");
    EXPECT_EQ(model->heardText(), "0 heard");

    player->recordPlay(library.tracks().first(), berlin(12, 15, 13));
    EXPECT_EQ(model->totalListensText(), "1");
    EXPECT_EQ(model->playsWord(), "play");
    EXPECT_EQ(column(model->trackRows(), "countText"), QStringList {"1 listen"});
    EXPECT_EQ(model->rhythmBars().last().toMap().value("tooltip").toString(), "Dec 15, 2026: 1 listen");
}

// Bar heights: the busiest day is 88 points, none below 5, and a busiest
// day of one listen is the scale 1.
TEST(AnalyticsRhythm, BarsFollowTheBusiestDay)
{
    const struct {
        QList<qint64> days;
        qint64 count;
        double height;
    } cases[] = {
        {{3, 12, 0}, 3, 22},
        {{3, 12, 0}, 12, 88},
        {{1, 100}, 1, 5},
        {{1, 0}, 1, 88},
        {{0, 0}, 0, 5},
        {{}, 0, 5},
    };
    for (const auto &row : cases) {
        QList<MacListeningAnalyticsSnapshot::DayActivity> days;
        for (const qint64 count : row.days)
            days.append({Date(), count});
        const qint64 scale = dayBarScale(days);
        EXPECT_DOUBLE_EQ(MacAnalyticsViewModel::rhythmBarHeight(row.count, scale), row.height)
            << row.days.size() << " " << row.count;
    }
}

// Row 2 plays T2 inside every ranked track, titled and unshuffled, as the
// stored session shows.
TEST_F(AnalyticsViewModelTest, ATopTrackRowPlaysEveryRankedTrack)
{
    arrangeTheFourTracks();
    const auto model = makeModel();
    player->shufflePlay(library.tracks());
    settle();
    ASSERT_TRUE(player->shuffleEnabled());

    model->playTopTrack(1);
    settle();
    const auto session = storedSession();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->queueIDs, QStringList({"T1", "T2"}));
    EXPECT_EQ(session->currentTrackID, "T2");
    EXPECT_EQ(session->queueTitle, std::optional<QString>("Top Tracks"));
    EXPECT_FALSE(session->shuffleEnabled);

    // Past the ranking: nothing changes.
    model->playTopTrack(2);
    model->playTopTrack(-1);
    EXPECT_EQ(currentID(), "T2");
}

// 45 tracks added at distinct times, out of order in the library: the 40
// oldest, oldest first; tracks added together keep the library's order.
TEST_F(AnalyticsViewModelTest, RediscoverPlaysTheFortyOldest)
{
    QList<MacTrack> all;
    QStringList oldest;
    for (int n = 0; n < 45; ++n) {
        // Library order 0..44, added times scrambled: (n * 7) mod 45 hours.
        MacTrack made = track(QStringLiteral("R%1").arg(n));
        made.dateAdded = berlin(1, 1, 0).addingSeconds(3600.0 * ((n * 7) % 45));
        all.append(made);
    }
    for (int hour = 0; hour < 40; ++hour) {
        for (const MacTrack &made : all) {
            if (made.dateAdded == berlin(1, 1, 0).addingSeconds(3600.0 * hour))
                oldest << made.libraryID;
        }
    }
    library.setTracks(all);
    const auto model = makeModel();
    ASSERT_TRUE(model->hasRediscover());
    EXPECT_EQ(ids(model->rediscoverTracks()).split(u' '), oldest);

    model->playRediscover();
    settle();
    const auto session = storedSession();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->queueIDs, oldest);
    EXPECT_EQ(session->currentTrackID, oldest.first());
    EXPECT_EQ(session->queueTitle, std::optional<QString>("Rediscover"));
    EXPECT_FALSE(session->shuffleEnabled);

    QList<MacTrack> together = tracks(QStringLiteral("c a b d"));
    together[3].dateAdded = berlin(1, 1, 0);
    for (int n = 0; n < 3; ++n)
        together[n].dateAdded = berlin(1, 2, 0);
    EXPECT_EQ(ids(MacAnalyticsViewModel::firstAdded(together, 40)), "d c a b");
    EXPECT_EQ(ids(MacAnalyticsViewModel::firstAdded(together, 2)), "d c");
}

// An empty library offers no Rediscover, and pressing it anyway plays
// nothing.
TEST_F(AnalyticsViewModelTest, AnEmptyLibraryHasNoRediscover)
{
    library.setTracks(tracks(QStringLiteral("A")));
    const auto model = makeModel();
    QSignalSpy changed(model.get(), &MacAnalyticsViewModel::rediscoverChanged);
    EXPECT_TRUE(model->hasRediscover());
    library.setTracks({});
    EXPECT_FALSE(model->hasRediscover());
    EXPECT_EQ(changed.size(), 1);
    model->playRediscover();
    settle();
    EXPECT_FALSE(storedSession().has_value());
}

// An insight opens its sheet over the current snapshot; "Done" closes it; an
// unknown value opens nothing; another insight replaces the sheet.
TEST_F(AnalyticsViewModelTest, AnInsightOpensItsSheetUntilDone)
{
    arrangeTheFourTracks();
    const auto model = makeModel();
    QSignalSpy changed(model.get(), &MacAnalyticsViewModel::insightSheetChanged);
    model->openInsight(QStringLiteral("SongsHeard"));
    EXPECT_EQ(model->insightSheet(), nullptr);

    model->openInsight(QStringLiteral("songsHeard"));
    ASSERT_NE(model->insightSheet(), nullptr);
    EXPECT_EQ(model->insightSheet()->insight(), MacAnalyticsInsight::songsHeard);
    const QPointer<MacAnalyticsInsightViewModel> sheet = model->insightSheet();
    sheet->done();
    EXPECT_EQ(model->insightSheet(), nullptr);
    EXPECT_EQ(changed.size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());

    // A replaced sheet, not yet deleted, no longer closes its successor.
    model->openInsight(QStringLiteral("totalListens"));
    const QPointer<MacAnalyticsInsightViewModel> replaced = model->insightSheet();
    model->openInsight(QStringLiteral("libraryReach"));
    ASSERT_FALSE(replaced.isNull());
    replaced->done();
    ASSERT_NE(model->insightSheet(), nullptr);
    EXPECT_EQ(model->insightSheet()->insight(), MacAnalyticsInsight::libraryReach);
}
