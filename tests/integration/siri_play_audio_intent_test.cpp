/*
 * Runs the Siri play request against a real player with an offline output and checks the queue,
 * the modes and the stored settings that result. SetUp generates six tagged FLAC files, reads them
 * back as records and puts them into the library. Tests then go through perform(), which hands the
 * intent the model, the player, a callback that counts now-playing requests and a predictable
 * shuffle. The player can be replaced within a test, while the defaults behind it stay the same.
 */
#include "platform/audio/offline_audio_output.h"
#include "tests/integration/siri_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "velmo/integration/siri_play_audio_intent.h"
#include "velmo/library/track_reader.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmo;

namespace {

QStringList titlesOf(const QList<MacTrack> &tracks)
{
    QStringList titles;
    for (const MacTrack &track : tracks)
        titles.append(track.descriptor.title);
    return titles;
}

} // namespace

// The real player on an offline output over generated FLACs "One" to "Six".
class SiriPlayAudioIntentTest : public test::SiriLibraryTest {
protected:
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    OfflineAudioOutput output;
    // Declared after the persistence, preferences and output that makePlayer() uses, so these
    // exist before the player and outlive it.
    std::unique_ptr<DesktopPlayer> player = makePlayer();
    int nowPlayingRequests = 0;
    QList<MacTrack> records;

    void SetUp() override
    {
        const QStringList names {"One", "Two", "Three", "Four", "Five", "Six"};
        for (const QString &name : names) {
            const QString path = test::makeMedia(QStringLiteral("siri-%1.flac").arg(name),
                {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20", "-metadata", "title=" + name,
                    "-metadata", "artist=Ava", "-metadata", "album=Tides", "-c:a", "flac"});
            const std::optional<MacTrack> record = TrackReader::read(path, false);
            // A fatal failure here ends SetUp, and googletest then skips the test body.
            ASSERT_TRUE(record);
            records.append(*record);
        }
        library->setTracks(records);
    }

    std::unique_ptr<DesktopPlayer> makePlayer()
    {
        return std::make_unique<DesktopPlayer>(std::make_unique<AudioEngine>(output), persistence, preferences);
    }

    Track track(int index) const { return Track::fromMacTrack(records[index]); }

    SiriPlaylistEntity playlistOf(const QList<Track> &tracks)
    {
        return SiriPlaylistEntity::from(model->createPlaylist(QStringLiteral("Mix"), tracks));
    }

    Result<void> perform(const SiriPlayRequest &request)
    {
        // Replaces the random order so that a placed shuffle can be predicted: One, Two, Three
        // becomes Three, Two, One.
        const auto reversed = [](QList<Track> tracks) {
            std::reverse(tracks.begin(), tracks.end());
            return tracks;
        };
        return SiriPlayAudioIntent::perform(
            request, *model, *player, [this] { ++nowPlayingRequests; }, reversed);
    }

    // "Six" plays alone.
    void playSomethingElse()
    {
        player->play(records[5], {records[5]}, std::nullopt);
        // An ASSERT in a helper returns from the helper, not from the test that calls it.
        ASSERT_TRUE(player->currentTrack());
    }
};

// queueLocation × current track × shuffle: play, shuffle play, play next
// (right after the current entry) or add to the queue; the random order of a
// placed shuffle comes from the injected source (here: reversed).
TEST_F(SiriPlayAudioIntentTest, EveryRowOfTheDecisionTable)
{
    struct Row {
        const char *name;
        std::optional<SiriQueueLocation> location;
        bool current;
        bool shuffle;
        // Left empty for rows with shuffleMode, whose order is random and is checked as a sorted
        // list instead.
        QStringList queue;
        bool shuffleMode;
    };
    using Location = SiriQueueLocation;
    // With nothing loaded, next and tail behave like a plain play or shuffle play. With "Six"
    // loaded, the tracks are placed behind it, and shuffle then reorders the placed tracks but
    // leaves the player's shuffle mode off. As "Six" is the one entry in the queue, next and tail
    // lead to the same list.
    const QList<Row> rows {
        {"play", std::nullopt, true, false, {"One", "Two", "Three"}, false},
        {"shuffle play", std::nullopt, true, true, {}, true},
        {"next, nothing loaded", Location::next, false, false, {"One", "Two", "Three"}, false},
        {"tail, nothing loaded, shuffled", Location::tail, false, true, {}, true},
        {"next", Location::next, true, false, {"Six", "One", "Two", "Three"}, false},
        {"next, shuffled", Location::next, true, true, {"Six", "Three", "Two", "One"}, false},
        {"tail", Location::tail, true, false, {"Six", "One", "Two", "Three"}, false},
        {"tail, shuffled", Location::tail, true, true, {"Six", "Three", "Two", "One"}, false},
    };
    const SiriPlaylistEntity playlist = playlistOf({track(0), track(1), track(2)});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Players share the stored defaults, so the ASSERT below also confirms that a new player
        // starts with nothing loaded when the row needs that.
        player = makePlayer();
        if (row.current)
            playSomethingElse();
        ASSERT_EQ(bool(player->currentTrack()), row.current);
        const int requestsBefore = nowPlayingRequests;

        ASSERT_TRUE(perform({playlist, row.shuffle, false, row.location}).ok());
        EXPECT_EQ(player->shuffleEnabled(), row.shuffleMode);
        if (row.shuffleMode) {
            QStringList queued = titlesOf(player->queue());
            queued.sort();
            EXPECT_EQ(queued, QStringList({"One", "Three", "Two"}));
            EXPECT_EQ(player->queueTitle(), "Shuffle");
        } else {
            EXPECT_EQ(titlesOf(player->queue()), row.queue);
        }
        // The counter runs on over the rows, hence the difference: a successful perform() asks
        // once.
        EXPECT_EQ(nowPlayingRequests, requestsBefore + 1);
    }
}

TEST_F(SiriPlayAudioIntentTest, RepeatEndsAtAllAndIsStored)
{
    struct Row {
        DesktopRepeatMode from;
        // The mode cycles off, all, one, off. From one it takes two steps to reach all, from off
        // one step, from all none.
        int cycles;
    };
    const SiriSongEntity song = SiriSongEntity::from(track(0));
    for (const Row &row :
        QList<Row> {{DesktopRepeatMode::off, 1}, {DesktopRepeatMode::one, 2}, {DesktopRepeatMode::all, 0}}) {
        while (player->repeatMode() != row.from)
            player->cycleRepeatMode();
        // Created after the mode is set up, so that the steps of the loop above are not counted.
        QSignalSpy changes(player.get(), &DesktopPlayer::repeatModeChanged);
        ASSERT_TRUE(perform({song, false, true, std::nullopt}).ok());
        EXPECT_EQ(player->repeatMode(), DesktopRepeatMode::all);
        EXPECT_EQ(changes.count(), row.cycles);
        EXPECT_EQ(defaults.stringValue(MacPlaybackPersistence::kRepeatModeKey), "all");
    }
}

// Ten entries, one a repeat, three no longer in the library: the other six
// play in playlist order.
TEST_F(SiriPlayAudioIntentTest, APlaylistDropsRepeatsAndMissingTracksSilently)
{
    QList<Track> entries;
    for (int gone = 1; gone <= 3; ++gone) {
        // A copy of "One" with another stable id and the id derived from it, which no track in the
        // model has.
        Track missing = track(0);
        missing.stableID = QStringLiteral("gone-%1").arg(gone);
        missing.id = Track::stableUUID(missing.stableID);
        entries.append(missing);
    }
    const SiriPlaylistEntity playlist = playlistOf(
        {track(0), entries[0], track(1), track(2), track(1), entries[1], track(3), track(4), entries[2], track(5)});
    ASSERT_TRUE(perform({playlist, false, false, std::nullopt}).ok());
    EXPECT_EQ(titlesOf(player->queue()), QStringList({"One", "Two", "Three", "Four", "Five", "Six"}));
    EXPECT_EQ(player->currentTrack()->descriptor.title, "One");

    // The model keeps no repeats in a playlist; a stored value may.
    Playlist repeated;
    repeated.id = QUuid::createUuid();
    // The first appearance counts: Two, One, Two becomes Two, One.
    repeated.tracks = {track(1), track(0), track(1)};
    const Result<QList<Track>> resolved
        = SiriPlayAudioIntent::resolveTracks(SiriPlaylistEntity::from(repeated), model->tracks(), {repeated});
    ASSERT_TRUE(resolved.ok());
    ASSERT_EQ(resolved->size(), 2);
    EXPECT_EQ(resolved->at(0).title, "Two");
    EXPECT_EQ(resolved->at(1).title, "One");
}

// Nothing changes on a failure: no queue, no repeat step, no request.
TEST_F(SiriPlayAudioIntentTest, AFailureLeavesThePlayerAlone)
{
    // Known to the library but not openable, unlike the random ids below, which it does not know.
    MacTrack closed = records[1];
    closed.bookmark.clear();
    library->setTracks({records[0], closed});
    playSomethingElse();
    const QList<MacTrack> queueBefore = player->queue();

    // Title and artist still fit "One"; the failure shows that the id is what finds a track.
    SiriSongEntity unknown = SiriSongEntity::from(track(0));
    unknown.id = QUuid::createUuid();
    SiriPlaylistEntity unknownPlaylist;
    unknownPlaylist.id = QUuid::createUuid();
    const QList<SiriAudioEntity> failing {unknown, SiriSongEntity::from(Track::fromMacTrack(closed)), unknownPlaylist,
        playlistOf({Track::fromMacTrack(closed)})};
    for (const SiriAudioEntity &entity : failing) {
        // Shuffle, repeat and a queue position are requested together, so a change made before the
        // tracks are resolved would show in the checks below.
        const Result<void> result = perform({entity, true, true, SiriQueueLocation::next});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message,
            "That song or playlist has no available music in your velmo library. Open the app to check its files.");
    }
    EXPECT_EQ(player->queue(), queueBefore);
    EXPECT_EQ(player->repeatMode(), DesktopRepeatMode::off);
    EXPECT_FALSE(defaults.contains(MacPlaybackPersistence::kRepeatModeKey));
    EXPECT_EQ(nowPlayingRequests, 0);
}
