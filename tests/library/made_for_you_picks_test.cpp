/*
 * Pins down the daily selection for fixed dates and pools. A moment and a time zone give the start
 * of a day, that start gives the seed, and the seed orders the tracks; the picks then walk that
 * order and pass over a track by the artist just picked while another artist is left. Expected
 * results are either literal orders or come from a plain full-sort model of the same rule.
 */
#include "velmo/library/made_for_you_picks.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

Track track(const char *stableID, const char *artist)
{
    Track t;
    t.stableID = QString::fromUtf8(stableID);
    t.id = Track::stableUUID(t.stableID);
    t.artist = QString::fromUtf8(artist);
    return t;
}

QStringList stableIDs(const QList<Track> &tracks)
{
    QStringList ids;
    for (const Track &t : tracks)
        ids.append(t.stableID);
    return ids;
}

Date utc(const char *iso)
{
    return Date::fromDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

const QTimeZone kUtc = QTimeZone::utc();

// Artists differ only in case in t1, t2, t5 and t8: they count as one.
const QList<Track> kTracks {track("t1", "Ana"), track("t2", "ana"), track("t3", "Bo"), track("t4", "Cy"),
    track("t5", "Ana"), track("t6", "Bo"), track("t7", "Dee"), track("t8", "ANA")};

} // namespace

TEST(MadeForYouPicksTest, DaySeedOfTheFirstOfJanuary2025)
{
    // First second, middle and last millisecond of one UTC day: all three must fall back to the
    // same start, or the picks would change during the day.
    for (const char *moment : {"2025-01-01T00:00:00Z", "2025-01-01T13:37:00Z", "2025-01-01T23:59:59.999Z"}) {
        SCOPED_TRACE(moment);
        const Date start = startOfDay(utc(moment), kUtc);
        // 757382400 seconds are 8766 days of 86400 seconds, the distance from 1 January 2001 to 1
        // January 2025: 24 years of 365 days plus six leap days.
        EXPECT_EQ(start.sinceReference(), 757382400.0);
        EXPECT_EQ(daySeed(start), 4739636592426090496ULL);
    }
}

TEST(MadeForYouPicksTest, OrdersOfTheDatedExample)
{
    // In the first row t5 also waits: after t3 and t2 the rest is t5, t6, and t5 shares t2's
    // artist, so t6 goes first. The row for 2 January ends with t2, t5, both "Ana": when no other
    // artist is left, the next track in order is taken anyway. A limit of 20 over eight tracks
    // returns all eight.
    const struct {
        const char *moment;
        qint64 limit;
        QStringList order;
    } cases[] = {
        // Seeded order t8 t7 t4 t1 t2 t3 t5 t6: t2 ("ana" after "Ana") waits one place.
        {"2025-01-01T08:00:00Z", 20, {"t8", "t7", "t4", "t1", "t3", "t2", "t6", "t5"}},
        {"2025-01-01T23:00:00Z", 3, {"t8", "t7", "t4"}},
        {"2025-01-02T08:00:00Z", 20, {"t3", "t8", "t6", "t4", "t1", "t7", "t2", "t5"}},
        {"2025-01-01T08:00:00Z", 0, {}},
        {"2025-01-01T08:00:00Z", -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moment);
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(stableIDs(madeForYouPicks(kTracks, c.limit, utc(c.moment), kUtc)), c.order);
    }
    EXPECT_TRUE(madeForYouPicks({}, 20, utc("2025-01-01T08:00:00Z"), kUtc).isEmpty());
}

TEST(MadeForYouPicksTest, OneArtistKeepsTheSeededOrder)
{
    // With a single artist there is never an alternative to prefer, so the picks must equal a
    // plain sort by madeForYouPrecedes.
    QList<Track> same = kTracks;
    for (Track &t : same)
        t.artist = QStringLiteral("Same");
    const Date date = utc("2025-01-01T08:00:00Z");
    const quint64 seed = daySeed(startOfDay(date, kUtc));
    QList<Track> sorted = same;
    std::sort(
        sorted.begin(), sorted.end(), [&](const Track &a, const Track &b) { return madeForYouPrecedes(a, b, seed); });
    EXPECT_EQ(stableIDs(madeForYouPicks(same, 20, date, kUtc)), stableIDs(sorted));
    EXPECT_EQ(stableIDs(sorted), (QStringList {"t8", "t7", "t4", "t1", "t2", "t3", "t5", "t6"}));
}

TEST(MadeForYouPicksTest, TheCalendarsTimeZoneDecidesTheDay)
{
    // 23:30 UTC on the 1st is already the 2nd in Tokyo.
    const Date date = utc("2025-01-01T23:30:00Z");
    const QTimeZone tokyo("Asia/Tokyo");
    ASSERT_TRUE(tokyo.isValid());
    // Tokyo is nine hours ahead, so midnight there on the 2nd is 15:00 UTC on the 1st.
    EXPECT_EQ(startOfDay(date, tokyo), utc("2025-01-01T15:00:00Z"));
    EXPECT_NE(daySeed(startOfDay(date, tokyo)), daySeed(startOfDay(date, kUtc)));
    // 14:00 UTC on the 2nd is 23:00 in Tokyo, still the same Tokyo day, so both moments must give
    // equal picks.
    EXPECT_EQ(
        madeForYouPicks(kTracks, 20, date, tokyo), madeForYouPicks(kTracks, 20, utc("2025-01-02T14:00:00Z"), tokyo));
}

// The picks of a large pool, which is put in order only as far as needed, are
// those of the whole pool in order, also when a pick looks past the front.
TEST(MadeForYouPicksTest, ALargePoolPicksAsTheWholeOrderDoes)
{
    const Date date = utc("2025-01-01T08:00:00Z");
    const quint64 seed = daySeed(startOfDay(date, kUtc));
    // The pools differ in how far a pick must look for another artist. "Other" is one track among
    // 3000 and may lie deep in the order. The rare artist has eight tracks (0, 400, up to 2800),
    // which run out within 20 picks, so the repeat of one artist is reached too.
    const struct {
        const char *name;
        std::function<QString(int)> artist;
    } cases[] = {
        {"many artists", [](int i) { return QStringLiteral("Artist %1").arg(i % 97); }},
        {"one other artist", [](int i) { return i == 1234 ? QStringLiteral("Other") : QStringLiteral("Same"); }},
        {"one artist", [](int) { return QStringLiteral("Same"); }},
        {"two artists, one rare",
            [](int i) { return i % 400 == 0 ? QStringLiteral("rare") : QStringLiteral("Common"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Track> tracks;
        for (int i = 0; i < 3000; ++i)
            tracks.append(track(QStringLiteral("id-%1").arg(i).toUtf8().constData(), c.artist(i).toUtf8().constData()));

        QList<Track> order = tracks;
        std::sort(
            order.begin(), order.end(), [&](const Track &a, const Track &b) { return madeForYouPrecedes(a, b, seed); });
        QStringList expected;
        std::optional<QString> lastArtist;
        // The pool holds 3000 tracks and loses one per round, so the order cannot run empty before
        // 20 picks.
        while (expected.size() < 20) {
            auto choice = order.begin();
            if (lastArtist) {
                const auto other = std::find_if(
                    order.begin(), order.end(), [&](const Track &t) { return t.artist.toLower() != *lastArtist; });
                if (other != order.end())
                    choice = other;
            }
            lastArtist = choice->artist.toLower();
            expected.append(choice->stableID);
            // Erasing invalidates the iterator, so the artist and the id are read from it first.
            order.erase(choice);
        }
        EXPECT_EQ(stableIDs(madeForYouPicks(tracks, 20, date, kUtc)), expected);
    }
}
