// What the media-player service makes of the Now Playing entry: metadata,
// status, position, and where seeks land.
#include "platform/mpris/mpris_rules.h"

#include <QDBusObjectPath>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;
namespace rules = mpris_rules;

namespace {

// Builds an entry whose duration is 200 s unless given; std::nullopt makes the length unknown.
NowPlayingInfo item(const QString &id, double elapsed, double rate, std::optional<double> duration = 200)
{
    NowPlayingInfo info;
    info.trackIdentifier = id;
    info.elapsedPlaybackTime = elapsed;
    info.playbackRate = rate;
    info.playbackDuration = duration;
    return info;
}

} // namespace

TEST(MprisRules, TrackPathsAreValidAndDistinct)
{
    // The path ends in "t" and the hex of the identifier's UTF-8 bytes: "é/-" is c3 a9, 2f, 2d.
    // D-Bus allows only letters, digits and underscores in a path element and no empty element, so
    // the "t" keeps even an empty identifier valid.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("A"), QStringLiteral("/app/velmo/mac/track/t41")},
        {QString(), QStringLiteral("/app/velmo/mac/track/t")},
        {QStringLiteral("é/-"), QStringLiteral("/app/velmo/mac/track/tc3a92f2d")},
    };
    for (const auto &[id, path] : cases)
        EXPECT_EQ(rules::trackPath(id).path(), path) << id.toStdString();
}

TEST(MprisRules, StatusFollowsTheState)
{
    // MPRIS knows just three statuses, so the unknown state has to be told as one of them.
    const std::pair<NowPlayingPlaybackState, const char *> cases[] = {
        {NowPlayingPlaybackState::playing, "Playing"},
        {NowPlayingPlaybackState::paused, "Paused"},
        {NowPlayingPlaybackState::stopped, "Stopped"},
        {NowPlayingPlaybackState::unknown, "Stopped"},
    };
    for (const auto &[state, status] : cases)
        EXPECT_EQ(rules::playbackStatus(state), QLatin1String(status));
}

TEST(MprisRules, MetadataHoldsWhatTheEntryKnows)
{
    NowPlayingInfo full = item(QStringLiteral("A"), 12, 1, 181.5);
    full.title = QStringLiteral("Title");
    full.artist = QStringLiteral("Artist");
    full.albumTitle = QStringLiteral("Album");
    const QVariantMap map = rules::metadata(full, QStringLiteral("file:///c/a.jpg"));
    EXPECT_EQ(map.value("mpris:trackid").value<QDBusObjectPath>(), rules::trackPath(QStringLiteral("A")));
    EXPECT_EQ(map.value("xesam:title"), QStringLiteral("Title"));
    // MPRIS defines the artist as a list, so a single name is still wrapped in one.
    EXPECT_EQ(map.value("xesam:artist"), QStringList {QStringLiteral("Artist")});
    EXPECT_EQ(map.value("xesam:album"), QStringLiteral("Album"));
    // The type counts as well as the value: clients expect a 64-bit number of microseconds, and
    // 181.5 s make 181500000.
    EXPECT_EQ(map.value("mpris:length").metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(map.value("mpris:length").toLongLong(), 181500000);
    EXPECT_EQ(map.value("mpris:artUrl"), QStringLiteral("file:///c/a.jpg"));
    // The size shows that no key beyond the six above was added.
    EXPECT_EQ(map.size(), 6);

    // Timing alone, an unknown length, nothing at all.
    NowPlayingInfo timing;
    timing.playbackDuration = 200;
    timing.elapsedPlaybackTime = 3;
    timing.playbackRate = 0;
    // Without an identifier there is no track path either, only the length.
    EXPECT_EQ(rules::metadata(timing, std::nullopt).keys(), QStringList {"mpris:length"});
    // A duration of 0 counts as unknown and is left out, not sent as a length of zero.
    timing.playbackDuration = 0;
    EXPECT_TRUE(rules::metadata(timing, std::nullopt).isEmpty());
    EXPECT_TRUE(rules::metadata(std::nullopt, std::nullopt).isEmpty());
}

TEST(MprisRules, PositionMovesOnAtTheRateWithinTheLength)
{
    // The position is the elapsed time plus the rate times the seconds since, held within the
    // length. From 198 at rate 1, 5 s later would be 203, which stops at 200 but stays 203 when
    // the length is unknown. A negative time since counts as none, so 12 stays 12 and does not
    // fall to 9.
    struct Case {
        const char *name;
        NowPlayingInfo info;
        double later;
        double position;
    };
    const Case cases[] = {
        {"paused", item("A", 12, 0), 5, 12},
        {"playing", item("A", 12, 1), 5, 17},
        {"at the end", item("A", 198, 1), 5, 200},
        {"unknown length", item("A", 198, 1, std::nullopt), 5, 203},
        {"clock went back", item("A", 12, 1), -3, 12},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(rules::position(c.info, c.later), c.position) << c.name;
}

TEST(MprisRules, OnlyAJumpTheRateDoesNotExplainIsASeek)
{
    struct Case {
        const char *name;
        NowPlayingInfo previous;
        double between;
        NowPlayingInfo current;
        bool jumped;
    };
    // The new position is held against the previous one moved on at the previous rate. Late
    // progress expects 10.3 and finds 11.1, and those 0.8 s are tolerated; the forward seek finds
    // 60 there. The pause row shows that the old rate counts: 0.2 s still passed at rate 1. A
    // change of track is no seek, however far the position moves.
    const Case cases[] = {
        {"progress", item("A", 10, 1), 0.3, item("A", 10.3, 1), false},
        {"late progress", item("A", 10, 1), 0.3, item("A", 11.1, 1), false},
        {"paused", item("A", 10, 1), 0.2, item("A", 10.2, 0), false},
        {"resumed", item("A", 10, 0), 30, item("A", 10, 1), false},
        {"forward while playing", item("A", 10, 1), 0.3, item("A", 60, 1), true},
        {"back while paused", item("A", 60, 0), 30, item("A", 10, 0), true},
        {"another track", item("A", 60, 1), 0.3, item("B", 0, 1), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rules::positionJumped(c.previous, c.between, c.current), c.jumped) << c.name;
}

TEST(MprisRules, SeeksStayWithinTheTrack)
{
    struct Case {
        double position;
        double offset;
        std::optional<double> duration;
        std::optional<double> target; // none: the next track
    };
    // A target before the start becomes 0, while one past the end means the next track: 190 + 10
    // is the end itself and allowed, 190 + 10.5 is not. With no duration, or one of 0, there is no
    // upper bound, so 290 stands.
    const Case relative[] = {
        {12, 5, 200, 17},
        {12, -100, 200, 0},
        {190, 10, 200, 200},
        {190, 10.5, 200, std::nullopt},
        {190, 100, std::nullopt, 290},
        {190, 100, 0, 290},
    };
    for (const Case &c : relative)
        EXPECT_EQ(rules::relativeSeekTarget(c.position, c.offset, c.duration), c.target) << c.position << c.offset;

    // Absolute positions are refused when out of range, not moved into it, and both ends belong to
    // the range. NAN compares false with everything, so a check that looks only for values too low
    // or too high would let it pass.
    const std::tuple<double, std::optional<double>, bool> absolute[] = {
        {-1, 200, false},
        {0, 200, true},
        {200, 200, true},
        {200.5, 200, false},
        {500, std::nullopt, true},
        {NAN, 200, false},
    };
    for (const auto &[position, duration, accepted] : absolute)
        EXPECT_EQ(rules::acceptsPosition(position, duration), accepted) << position;
}
