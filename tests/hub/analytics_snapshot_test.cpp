/*
 * Runs invented listening histories through Snapshot::build and checks the totals, rankings and
 * day buckets that come out. The listen and track helpers make the input, while ids and counts
 * reduce the result lists to something easy to compare. Zone and current time are passed in as
 * kBerlin and kNow, so the results depend on neither the machine's clock nor its time zone. Each
 * test builds its own snapshots and changes nothing shared.
 */
#include "tests/library/track_fixture.h"
#include "velmo/hub/mac_listening_analytics_snapshot.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Snapshot = MacListeningAnalyticsSnapshot;

const QTimeZone kBerlin("Europe/Berlin");
// Summer time began at 02:00 the day before: yesterday had 23 hours.
const QDate kToday(2026, 3, 30);

// Takes Berlin wall-clock time, so the offset follows the date: midnight is at +1 on Mar 29 and at
// +2 on Mar 30.
Date berlin(QDate day, QTime time = QTime(0, 0))
{
    return Date::fromDateTime(QDateTime(day, time, kBerlin));
}

// Has to stay below kBerlin and kToday: constants in one file are initialised from top to bottom,
// and berlin reads both.
const Date kNow = berlin(kToday, QTime(12, 0));

MacListeningEvent listen(
    const QString &trackID, const QString &artist, Date playedAt, const QString &album = QStringLiteral("Album"))
{
    MacListeningEvent event;
    // A new id per call keeps repeated listens of one track separate events, even at the same
    // instant.
    event.id = QUuid::createUuid();
    event.trackID = trackID;
    event.title = QStringLiteral("Song");
    event.artist = artist;
    event.albumTitle = album;
    event.playedAt = playedAt;
    return event;
}

MacTrack track(const QString &id, const QString &title = QStringLiteral("Song"))
{
    return test::makeTrack({.id = id, .title = title});
}

QStringList ids(const QList<Snapshot::RankedTrack> &ranked)
{
    QStringList result;
    for (const auto &entry : ranked)
        result << entry.id();
    return result;
}

QList<qint64> counts(const QList<Snapshot::DayActivity> &days)
{
    QList<qint64> result;
    for (const auto &day : days)
        result << day.listenCount;
    return result;
}

TEST(AnalyticsSnapshot, CountsRanksAndBucketsAHistory)
{
    // T3 and T4 are never heard, and the events name a track "gone" that the library lacks. The
    // oldest listen lies 20 days back, outside the 14-day window, yet still counts in the totals
    // and rankings.
    const QList<MacTrack> library {track("T1", "First"), track("T2", "Second"), track("T3"), track("T4")};
    const QList<MacListeningEvent> events {
        listen("T1", " Beyoncé ", berlin(kToday.addDays(-20), QTime(12, 0)), "Lemonade"),
        listen("T1", "beyonce", berlin(kToday), "LEMONADE"),
        listen("T2", "Other", berlin(kToday, QTime(10, 0))),
        listen("gone", "Gone Artist", berlin(kToday, QTime(11, 0))),
    };

    const Snapshot snapshot = Snapshot::build(events, library, kBerlin, kNow, 14);

    EXPECT_EQ(snapshot.totalListens, 4);
    EXPECT_EQ(snapshot.totalTrackCount, 4);
    // Counts "gone" too, as heard tracks are distinct track IDs in the history, whether or not the
    // library still has them.
    EXPECT_EQ(snapshot.heardTrackCount, 3);
    // Case does not separate "Lemonade" from "LEMONADE", but the same title "Album" under two
    // artists makes two albums: 1 + 2 = 3.
    EXPECT_EQ(snapshot.heardAlbumCount, 3);
    EXPECT_EQ(snapshot.heardArtistCount, 3);
    // Only library tracks count here: T1 and T2 out of 4, not 3 out of 4.
    EXPECT_EQ(snapshot.libraryReach, 0.5);

    // " Beyoncé " and "beyonce" merge into one artist with 2 listens, shown in the spelling of the
    // later one.
    const QList<Snapshot::RankedArtist> artists {
        {"beyonce", 2, berlin(kToday)},
        {"Gone Artist", 1, berlin(kToday, QTime(11, 0))},
        {"Other", 1, berlin(kToday, QTime(10, 0))},
    };
    EXPECT_EQ(snapshot.rankedArtists, artists);
    EXPECT_EQ(snapshot.rankedArtists.front().id(), "beyonce");

    // "gone" was heard but has no library track to show, so it is left out of the ranking.
    ASSERT_EQ(ids(snapshot.topTracks), QStringList({"T1", "T2"}));
    EXPECT_EQ(snapshot.topTracks[0].track, library[0]);
    EXPECT_EQ(snapshot.topTracks[0].listenCount, 2);
    EXPECT_EQ(snapshot.topTracks[0].lastPlayedAt, berlin(kToday));

    // All three listens of Mar 30 fall into the last bucket, including the one at exactly 00:00.
    QList<qint64> expected(13, 0);
    expected << 3;
    EXPECT_EQ(counts(snapshot.dailyActivity), expected);
    // Every day starts at a Berlin midnight, across the change to summer time.
    for (qsizetype i = 0; i < snapshot.dailyActivity.size(); ++i)
        EXPECT_EQ(snapshot.dailyActivity[i].date, berlin(kToday.addDays(i - 13))) << i;
}

TEST(AnalyticsSnapshot, DayWindowEdges)
{
    const struct {
        const char *name;
        QList<Date> listens;
        // The window ends with today, and anything below one day is treated as one: 0 and -5 both
        // give a single bucket. With 3 it covers Mar 28 to 30, so listens on Mar 27 and Mar 31
        // fall outside.
        int days;
        QList<qint64> expected;
    } cases[] = {
        {"no listens", {}, 14, QList<qint64>(14, 0)},
        {"zero days", {kNow}, 0, {1}},
        {"one day", {kNow}, 1, {1}},
        {"negative days", {kNow}, -5, {1}},
        {"midnight opens its day", {berlin(kToday.addDays(-1)), berlin(kToday)}, 3, {0, 1, 1}},
        {"the last instant before midnight", {berlin(kToday).addingSeconds(-0.001)}, 2, {1, 0}},
        {"after today and before the window", {berlin(kToday.addDays(1)), berlin(kToday.addDays(-3))}, 3, {0, 0, 0}},
    };
    for (const auto &entry : cases) {
        QList<MacListeningEvent> events;
        for (Date playedAt : entry.listens)
            events << listen("T1", "A", playedAt);
        const Snapshot snapshot = Snapshot::build(events, {track("T1")}, kBerlin, kNow, entry.days);
        EXPECT_EQ(counts(snapshot.dailyActivity), entry.expected) << entry.name;
        // Guards the call to back() below, which must not run on an empty list.
        ASSERT_FALSE(snapshot.dailyActivity.isEmpty()) << entry.name;
        EXPECT_EQ(snapshot.dailyActivity.back().date, berlin(kToday)) << entry.name;
        // Listens outside the window still count.
        EXPECT_EQ(snapshot.totalListens, entry.listens.size()) << entry.name;
    }
}

TEST(AnalyticsSnapshot, NothingToCount)
{
    const Snapshot none = Snapshot::build({}, {track("T1"), track("T2")}, kBerlin, kNow, 14);
    EXPECT_EQ(none.totalTrackCount, 2);
    // Counts cannot be negative, so a sum of zero means that each one is zero.
    EXPECT_EQ(none.heardTrackCount + none.heardAlbumCount + none.heardArtistCount + none.totalListens, 0);
    EXPECT_EQ(none.libraryReach, 0);
    EXPECT_TRUE(none.rankedArtists.isEmpty());
    EXPECT_TRUE(none.topTracks.isEmpty());

    // Listens without a library still count where no track is needed; an
    // empty artist and album are one artist and one album.
    const Snapshot noLibrary
        = Snapshot::build({listen("T1", "", kNow, ""), listen("T2", "A", kNow, "")}, {}, kBerlin, kNow, 14);
    EXPECT_EQ(noLibrary.totalTrackCount, 0);
    // With no tracks there is nothing to divide by, and reach must be 0 rather than not a number.
    EXPECT_EQ(noLibrary.libraryReach, 0);
    EXPECT_TRUE(noLibrary.topTracks.isEmpty());
    EXPECT_EQ(noLibrary.heardTrackCount, 2);
    // Both album titles are empty, yet the artists "" and "A" keep them apart.
    EXPECT_EQ(noLibrary.heardAlbumCount, 2);
    EXPECT_EQ(noLibrary.heardArtistCount, 2);
    ASSERT_EQ(noLibrary.rankedArtists.size(), 2);
    EXPECT_EQ(noLibrary.rankedArtists[0].name, "");
}

TEST(AnalyticsSnapshot, TiesFallToTitlesThenIdentities)
{
    // Every track gets one listen at the same instant, so count and time never decide. In the
    // first case the titles differ at most in case and the identities alone give a to f. In the
    // other two the title outranks the identity: "Track 2" comes before "Track 10" although its id
    // is b.
    const struct {
        const char *name;
        QList<MacTrack> library;
        QStringList expected;
    } cases[] = {
        // Titles the collation finds equal must still give one strict order.
        {"equal under collation",
            {track("f", "abc"), track("c", "ABC"), track("a", "abc"), track("e", "ABC"), track("b", "Abc"),
                track("d", "abc")},
            {"a", "b", "c", "d", "e", "f"}},
        {"digit runs by value", {track("a", "Track 10"), track("b", "Track 2")}, {"b", "a"}},
        {"edited title",
            {track("a", "Zulu"),
                [] {
                    // The track's own title equals the other's, so b can only come first if the
                    // sort reads the edited title.
                    MacTrack edited = track("b", "Zulu");
                    edited.metadataOverride.emplace().title = "Alpha";
                    return edited;
                }()},
            {"b", "a"}},
    };
    for (const auto &entry : cases) {
        QList<MacListeningEvent> events;
        for (const MacTrack &each : entry.library)
            events << listen(each.libraryID, "A", kNow);
        const Snapshot snapshot = Snapshot::build(events, entry.library, kBerlin, kNow, 14);
        EXPECT_EQ(ids(snapshot.topTracks), entry.expected) << entry.name;
    }
}

TEST(AnalyticsSnapshot, ArtistNameFollowsTheLatestListen)
{
    const Date ten = berlin(kToday, QTime(10, 0));
    const Date eleven = berlin(kToday, QTime(11, 0));
    // In the first case the later listen stands first in the list, so time picks the name, not
    // position. In the second the times are equal and the first spelling stays: a listen must be
    // strictly later to replace it. The chosen name keeps its accents, capitals and spaces.
    const struct {
        const char *name;
        QList<MacListeningEvent> events;
        QString expectedName;
    } cases[] = {
        {"later listen names it", {listen("T1", " CAFÉ ", eleven), listen("T1", "cafe", ten)}, " CAFÉ "},
        {"equal instants keep the first", {listen("T1", "cafe", ten), listen("T1", " Café", ten)}, "cafe"},
    };
    for (const auto &entry : cases) {
        const Snapshot snapshot = Snapshot::build(entry.events, {}, kBerlin, kNow, 14);
        ASSERT_EQ(snapshot.rankedArtists.size(), 1) << entry.name;
        EXPECT_EQ(snapshot.rankedArtists[0].name, entry.expectedName) << entry.name;
        // Both spellings belong to one artist, so their listens add up.
        EXPECT_EQ(snapshot.rankedArtists[0].listenCount, 2) << entry.name;
        // The first event is never the earlier one in these cases, so this gives eleven, then ten.
        EXPECT_EQ(snapshot.rankedArtists[0].lastPlayedAt, std::max(ten, entry.events[0].playedAt)) << entry.name;
    }
}

} // namespace
} // namespace velmo
