// The private listen log: when a listen is written, its record, the cap,
// and a damaged log kept aside.
#include "platform/user_defaults.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/applemusic/apple_music_listen_log.h"
#include "velmo/applemusic/mac_apple_music_player.h"

#include <QDateTime>
#include <QTest>

#include <limits>

using namespace velmo;
using test::finish;
using namespace velmo::AppleMusic;

namespace {

// Checks when a played song becomes a record in the listen log and how that record is stored.
// Nearly everything goes through a real player on a fake service: a test starts a song, sets the
// position on the fake, refreshes the player, then reads the log back from the same UserDefaults.
// Position and wall clock are separate, so moving through a song does not change the time a record
// carries. The defaults outlive each player, so a test that builds a second player still sees what
// the first one stored.
const QString kLogKey = QStringLiteral("mac.appleMusic.analytics.events.v1");
const QString kEnabledKey = QStringLiteral("appleMusic.analyticsEnabled");

// The title and artist follow from the id, so a test can predict the whole record from the id, the
// duration and the album.
Song song(const QString &id, std::optional<double> duration, std::optional<QString> album = std::nullopt)
{
    Song made;
    made.id = ItemID {id};
    made.title = QStringLiteral("Title ") + id;
    made.artistName = QStringLiteral("Artist ") + id;
    made.albumTitle = album;
    made.duration = duration;
    return made;
}

class ListenLogTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        defaults.set(kEnabledKey, true);
        make();
    }

    // May be called again in the middle of a test. The old player goes first, and with it the fake
    // it owns, so a `fake` pointer copied before this call is dead afterwards. A clock passed in
    // replaces the fixed one for this player only.
    void make(std::shared_ptr<PlayerClock> playerClock = nullptr)
    {
        player.reset();
        auto owned = std::make_unique<test::FakeAppleMusicService>();
        // Taken before the move, because `owned` is empty afterwards. The player keeps the fake
        // alive.
        fake = owned.get();
        player = std::make_unique<MacAppleMusicPlayer>(std::move(owned),
            MacAppleMusicPlayer::Options {.defaults = &defaults, .clock = playerClock ? playerClock : clock});
    }
    // The player at `time` into the song, as the monitor reads it.
    void heard(double time)
    {
        fake->manualPlayer.time = time;
        player->refreshPlaybackState();
    }
    // Goes through a separate log object, so it sees what was stored and not the player's own
    // state. A failed read also comes back as an empty list, which is why tests that need to know
    // that nothing was written check the key itself.
    QList<AppleMusicListen> log()
    {
        return AppleMusicListenLog(defaults, kLogKey, MacAppleMusicPlayer::kListenLogLimit)
            .read()
            .value_or(QList<AppleMusicListen>());
    }

    // Declared before the player, which holds a pointer to it: members are destroyed in reverse
    // order, so the player goes first.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    std::shared_ptr<test::ManualPlayerClock> clock
        = std::make_shared<test::ManualPlayerClock>(Date::fromReference(790'000'000.5));
    test::FakeAppleMusicService *fake = nullptr;
    std::unique_ptr<MacAppleMusicPlayer> player;
};

} // namespace

// Half the song, at most 30 s; a song without a positive duration never.
TEST_F(ListenLogTest, AListenIsLoggedAtTheThreshold)
{
    // Half of 40 s is 20, below the cap. Half of 600 s is 300, so the cap of 30 applies. An empty
    // `at` means the listen must stay unlogged even at 1000 s.
    const struct {
        const char *name;
        std::optional<double> duration;
        double before;
        std::optional<double> at;
    } cases[] = {
        {"40 s", 40, 19.9, 20},
        {"10 min", 600, 29.9, 30},
        {"no duration", std::nullopt, 1000, std::nullopt},
        {"duration 0", 0, 1000, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(kLogKey);
        make();
        ASSERT_TRUE(finish(player->play({song("s", c.duration)}, 0, std::nullopt)));
        heard(c.before);
        EXPECT_FALSE(player->didRecordCurrentListen());
        EXPECT_TRUE(log().isEmpty());
        if (!c.at)
            continue;
        heard(*c.at);
        EXPECT_TRUE(player->didRecordCurrentListen());
        // Another refresh past the threshold must not add a second record for the same listen.
        heard(*c.at + 5);
        ASSERT_EQ(log().size(), 1);
    }
}

// The record as stored: compact JSON, the fields in order, the album's
// fallback, the time since 2001.
TEST_F(ListenLogTest, TheRecordIsCompactJson)
{
    ASSERT_TRUE(finish(player->play({song("1440", 40)}, 0, std::nullopt)));
    heard(21);
    // Compared byte for byte, so a change in spacing, field order or number format fails here. The
    // half second in `playedAt` shows that fractions are kept.
    EXPECT_EQ(defaults.dataValue(kLogKey),
        QByteArray(R"([{"songID":"1440","title":"Title 1440","artist":"Artist 1440","album":"Apple Music",)"
                   R"("duration":40,"playedAt":790000000.5}])"));
}

TEST_F(ListenLogTest, PlayedAtIsNowSince2001)
{
    make(std::make_shared<SystemPlayerClock>());
    ASSERT_TRUE(finish(player->play({song("s", 40, QStringLiteral("Album"))}, 0, std::nullopt)));
    heard(25);
    const QList<AppleMusicListen> listens = log();
    ASSERT_EQ(listens.size(), 1);
    EXPECT_EQ(listens[0].album, QStringLiteral("Album"));
    // 978,307,200 is the number of seconds from the Unix epoch to the start of 2001. The tolerance
    // of 2 s covers the time between the write and this line.
    const double expected = double(QDateTime::currentMSecsSinceEpoch()) / 1000 - 978'307'200;
    EXPECT_NEAR(listens[0].playedAt.sinceReference(), expected, 2);
}

TEST_F(ListenLogTest, PausedListensWaitForPlayback)
{
    ASSERT_TRUE(finish(player->play({song("s", 40)}, 0, std::nullopt)));
    heard(10);
    ASSERT_TRUE(finish(player->togglePlayPause()));
    // The same position, past the threshold of 20, is read once paused and once playing, so only
    // the playing state can explain the different result.
    heard(25);
    EXPECT_FALSE(player->didRecordCurrentListen());
    EXPECT_TRUE(log().isEmpty());
    ASSERT_TRUE(finish(player->togglePlayPause()));
    heard(25);
    EXPECT_EQ(log().size(), 1);
}

// Off: nothing, and the listen stays pending until the switch goes on.
TEST_F(ListenLogTest, TheSwitchOffWritesNothing)
{
    // The player was built in SetUp with the switch on, so this passes only if the switch is read
    // again during playback.
    defaults.set(kEnabledKey, false);
    ASSERT_TRUE(finish(player->play({song("s", 40)}, 0, std::nullopt)));
    heard(35);
    EXPECT_FALSE(player->didRecordCurrentListen());
    EXPECT_FALSE(defaults.contains(kLogKey));
    defaults.set(kEnabledKey, true);
    heard(36);
    EXPECT_EQ(log().size(), 1);
}

// Each start is a listen; a repeat by the player itself is not.
TEST_F(ListenLogTest, StartsAreLoggedAndAutomaticRepeatsAreNot)
{
    const QList<Song> songs {song("a", 40), song("b", 40)};
    ASSERT_TRUE(finish(player->play(songs, 0, std::nullopt)));
    heard(25);
    // The same queue started again counts as a new listen of the same song, hence two records.
    ASSERT_TRUE(finish(player->play(songs, 0, std::nullopt)));
    heard(25);
    EXPECT_EQ(log().size(), 2);

    fake->manualPlayer.setRepeatMode(RepeatMode::one);
    // With repeat one set, the player goes on to the same song by itself, and the count stays at
    // two.
    fake->manualPlayer.advance();
    heard(25);
    EXPECT_EQ(log().size(), 2);

    // A skip asked for by the user leaves the repeated song and does count, as the record for "b"
    // shows.
    ASSERT_TRUE(finish(player->skipToNext()));
    heard(25);
    ASSERT_EQ(log().size(), 3);
    EXPECT_EQ(log().last().songID, QStringLiteral("b"));
}

TEST_F(ListenLogTest, TheLogKeepsTheLast25000)
{
    QList<AppleMusicListen> seeded;
    // Ids run from "0" to "24999". The new listen makes 25,001 records, so "0" is dropped and "1"
    // becomes the first.
    for (int i = 0; i < 25'000; ++i)
        seeded.append({QString::number(i), QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("b"), 100,
            Date::fromReference(i)});
    defaults.set(kLogKey, AppleMusicListenLog::encode(seeded));
    ASSERT_TRUE(finish(player->play({song("new", 40)}, 0, std::nullopt)));
    heard(20);
    const QList<AppleMusicListen> listens = log();
    ASSERT_EQ(listens.size(), 25'000);
    EXPECT_EQ(listens.first().songID, QStringLiteral("1"));
    EXPECT_EQ(listens.last().songID, QStringLiteral("new"));
}

// A value that is not a list of complete records gives way to a one-record
// log, and is kept aside first.
TEST_F(ListenLogTest, ADamagedLogIsKeptAside)
{
    // In order: bytes that are not JSON, a record without `playedAt`, an object where a list
    // belongs, and a string where bytes belong.
    const QList<QVariant> damaged {QVariant(QByteArray("not json")),
        QVariant(QByteArray(R"([{"songID":"x","title":"t","artist":"a","album":"b","duration":1}])")),
        QVariant(QByteArray(R"({"songID":"x"})")), QVariant(QStringLiteral("a string"))};
    for (const QVariant &value : damaged) {
        SCOPED_TRACE(value.toString().toStdString());
        for (const QString &key : defaults.keys()) {
            // The prefix also matches the copy kept aside in the round before, so each round
            // starts with neither a log nor a copy.
            if (key.startsWith(kLogKey))
                defaults.remove(key);
        }
        defaults.set(kLogKey, value);
        make();
        ASSERT_TRUE(finish(player->play({song("s", 40)}, 0, std::nullopt)));
        heard(20);
        EXPECT_EQ(log().size(), 1);
        // The suffix is the fixed clock's time in UTC without the fraction: 790,000,000 +
        // 978,307,200 = 1,768,307,200 Unix seconds, which is 44,800 s into its day, or 12:26:40.
        const QString aside = kLogKey + QStringLiteral(".damaged-20260113T122640Z");
        QStringList kept;
        for (const QString &key : defaults.keys()) {
            if (key.startsWith(kLogKey + QStringLiteral(".damaged-")))
                kept << key;
        }
        ASSERT_EQ(kept, QStringList {aside});
        EXPECT_EQ(defaults.object(aside), value);
    }
}

// A listen with a number that is not finite is not written.
TEST_F(ListenLogTest, NonFiniteNumbersAreNotWritten)
{
    ASSERT_TRUE(finish(player->play({song("s", std::numeric_limits<double>::infinity())}, 0, std::nullopt)));
    // Half of an infinite duration is cut to the 30 s cap, so at 31 the listen is due and only the
    // number itself keeps it out.
    heard(31);
    EXPECT_FALSE(defaults.contains(kLogKey));
    AppleMusicListenLog direct(defaults, kLogKey, 10);
    // Calls the log without the player, to show that it refuses the record by itself and reports
    // that with false.
    EXPECT_FALSE(direct.append({QStringLiteral("x"), {}, {}, {}, std::numeric_limits<double>::quiet_NaN(), {}}, {}));
    EXPECT_FALSE(defaults.contains(kLogKey));
}
