// The player's transport over the fake service's player: the mirrored queue,
// its sentences, the modes, seeking, the monitor and the history flag.
#include "platform/audio/offline_audio_output.h"
#include "platform/bookmark.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace velmo;
using test::finish;
using namespace velmo::AppleMusic;

namespace {

// Title and artist come from the id, so song("b") is "Title b" by "Artist b" and mix-ups show in a
// comparison. Passing nullopt makes a song whose length is unknown, which is different from a
// length of 0.
Song song(const QString &id, std::optional<double> duration = 30)
{
    Song made;
    made.id = ItemID {id};
    made.title = QStringLiteral("Title ") + id;
    made.artistName = QStringLiteral("Artist ") + id;
    made.duration = duration;
    return made;
}

// With three songs the valid indexes are 0 to 2. That gives a first song, a last one, and one in
// the middle with neighbours on both sides.
const QList<Song> kSongs {song("a"), song("b"), song("c")};

class PlaybackTest : public test::TempHomeTest {
protected:
    void SetUp() override { make(); }

    // Builds a new player over a new fake but keeps the defaults and the clock. A test can
    // therefore store a setting, call this again and see what a newly started player reads.
    void make(DesktopPlayer *local = nullptr)
    {
        // The old player is destroyed before the new one is made, so two of them never follow the
        // shared clock together. `fake` must not be used between here and its next assignment.
        player.reset();
        auto owned = std::make_unique<test::FakeAppleMusicService>();
        // The raw pointer is taken before the move, after which the player owns the service. It is
        // good until the next make().
        fake = owned.get();
        player = std::make_unique<MacAppleMusicPlayer>(std::move(owned),
            MacAppleMusicPlayer::Options {.defaults = &defaults, .localPlayer = local, .clock = clock});
    }
    // Looks through `fake` on each call, so it follows a rebuild. A reference kept across make()
    // would point into the destroyed service.
    test::ManualAppleMusicPlayer &system() { return fake->manualPlayer; }

    // The defaults and the clock are declared before the player, so they are destroyed after it.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    std::shared_ptr<test::ManualPlayerClock> clock = std::make_shared<test::ManualPlayerClock>();
    test::FakeAppleMusicService *fake = nullptr;
    std::unique_ptr<MacAppleMusicPlayer> player;
};

} // namespace

TEST_F(PlaybackTest, AnIndexOutsideTheListChangesNothing)
{
    // An index equal to the count is the nearest one past the end: 3 for three songs. For an empty
    // list even 0 is outside. One player can serve all three cases because none of them may leave
    // a trace.
    const struct {
        const char *name;
        QList<Song> songs;
        qsizetype index;
    } cases[] = {{"empty", {}, 0}, {"negative", kSongs, -1}, {"the count", kSongs, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy current(player.get(), &MacAppleMusicPlayer::currentSongChanged);
        ASSERT_TRUE(finish(player->play(c.songs, c.index, std::nullopt)));
        // No call at all may reach the service's player, not even one to set the queue, so
        // whatever it held before would stay.
        EXPECT_TRUE(system().calls.isEmpty());
        EXPECT_FALSE(player->hasCurrentSong());
        EXPECT_TRUE(player->queuedSongs().isEmpty());
        EXPECT_EQ(current.size(), 0);
    }
}

// The mirror is in place (the bar shows) before the player is asked to play.
TEST_F(PlaybackTest, TheQueueIsMirroredWhilePlayWaits)
{
    const Artwork cover {QStringLiteral("https://art.example/{w}x{h}.jpg")};
    // Play is held open so that the state between handing over the queue and playback starting can
    // be inspected.
    system().holdPlay();
    bool done = false;
    // The task is a by-value parameter and so lives in the coroutine's own frame. The flag is set
    // only after the awaited play has finished.
    auto watch = [](QCoro::Task<> task, bool &done) -> QCoro::Task<> {
        co_await task;
        done = true;
    };
    QCoro::Task<> watching = watch(player->play(kSongs, 1, cover), done);
    // Once "play" is recorded the queue has been set, and the player is suspended in the held
    // call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return system().calls.contains(QStringLiteral("play")); }, 5000));
    EXPECT_FALSE(done);
    EXPECT_EQ(system().calls, (QStringList {"setQueue", "play"}));
    EXPECT_EQ(system().queue().entries, kSongs);
    EXPECT_EQ(system().queue().startIndex, 1);
    EXPECT_TRUE(system().queue().affectsListeningHistory);
    EXPECT_EQ(player->queuedSongs(), kSongs);
    EXPECT_EQ(player->currentQueueIndex(), 1);
    EXPECT_EQ(player->currentSong(), kSongs[1]);
    EXPECT_EQ(player->currentSongID(), kSongs[1].id);
    EXPECT_EQ(player->queueArtwork(), cover);
    // The songs made here carry no artwork of their own, so the cover given for the queue is what
    // is shown.
    EXPECT_EQ(player->nowPlayingArtwork(), cover);
    EXPECT_EQ(player->nowPlayingSubtitle(), QStringLiteral("Artist b"));
    // The mirror already names the song, but playing turns true only when the held call returns.
    EXPECT_FALSE(player->isPlaying());
    system().releasePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->message(), std::nullopt);
}

// A library track playing on the offline output is paused before Apple
// Music gets its queue.
TEST_F(PlaybackTest, TheLocalPlayerIsPausedBeforeTheQueueIsHandedOver)
{
    constexpr int kRate = 44100;
    const QString flac = test::makeSoxMedia(
        QStringLiteral("apple-music-local-10s.flac"), {"-n", "-r", "44100", "-c", "2"}, {"synth", "10", "sine", "440"});
    // These are all passed to the local player and are declared before it, so they outlive it.
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    OfflineAudioOutput output {kRate};
    DesktopPlayer local(
        std::make_unique<AudioEngine>(output), persistence, preferences, DesktopPlayer::defaultShuffle(), clock);
    MacTrack track;
    track.libraryID = QStringLiteral("L");
    track.descriptor.title = QStringLiteral("Local");
    track.descriptor.durationSeconds = 10;
    track.bookmark = Bookmark::create(flac).value();
    local.play(track, {track}, std::nullopt);
    QCoreApplication::processEvents();
    // The test depends on this: if the track never started, finding it not playing later would
    // prove nothing.
    ASSERT_TRUE(local.isPlaying()) << local.errorMessage().value_or(QString()).toStdString();

    // SetUp made a player that knows no local one, so it is rebuilt here. The hook below has to be
    // set afterwards, because the rebuild replaces the fake.
    make(&local);
    QList<bool> localPlayingAtHandOver;
    // The state is sampled at the moment the queue arrives. A check after play has finished
    // couldn't tell whether the pause came before or after the hand-over.
    system().onSetQueue = [&] { localPlayingAtHandOver << local.isPlaying(); };
    ASSERT_TRUE(finish(player->play(kSongs, 0, std::nullopt)));
    // A single false entry shows two things: the queue was handed over once, and the local player
    // had already stopped by then.
    EXPECT_EQ(localPlayingAtHandOver, QList<bool> {false});
    EXPECT_FALSE(local.isPlaying());
    EXPECT_TRUE(player->isPlaying());

    // Not playing: left alone (a toggle would resume it).
    ASSERT_TRUE(finish(player->play(kSongs, 1, std::nullopt)));
    EXPECT_FALSE(local.isPlaying());
}

// One player runs through the whole sequence, because which sentence is kept, replaced or cleared
// depends on the steps before.
TEST_F(PlaybackTest, TransportFailuresBecomeSentencesAndKeepTheSong)
{
    // Sentences are compared in full, including the curly apostrophe, so any change of wording has
    // to be made here too.
    const QString noNext = QStringLiteral("There isn’t another Apple Music track in this queue.");
    const QString noPrevious = QStringLiteral("There isn’t a previous Apple Music track in this queue.");
    const QString startFailed = QStringLiteral("Couldn’t start this Apple Music track. Please try another song.");
    const QString resumeFailed = QStringLiteral("Couldn’t resume Apple Music playback.");
    const Error refused = Error::failure(QStringLiteral("refused"));

    // Start failing: the mirror stays, not playing.
    system().playFailure = refused;
    // The failure comes from the play call, which follows the setting of the mirror. So the third
    // song stays current although it never started.
    ASSERT_TRUE(finish(player->play(kSongs, 2, std::nullopt)));
    EXPECT_EQ(player->message(), startFailed);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentSong(), kSongs[2]);

    // Resume failing.
    ASSERT_TRUE(finish(player->togglePlayPause()));
    // As the song isn't playing, the toggle tries to resume. That meets the same failure but gives
    // a different sentence.
    EXPECT_EQ(player->message(), resumeFailed);
    EXPECT_FALSE(player->isPlaying());

    // A start clears the sentence; the last song has no next one.
    system().playFailure.reset();
    ASSERT_TRUE(finish(player->play(kSongs, 2, std::nullopt)));
    EXPECT_EQ(player->message(), std::nullopt);
    ASSERT_TRUE(finish(player->skipToNext()));
    // Index 2 is the last of three, so there is nothing to move to, and the song stays as it was.
    EXPECT_EQ(player->message(), noNext);
    EXPECT_EQ(player->currentSong(), kSongs[2]);

    // Skips that succeed move the mirror and leave the sentence.
    ASSERT_TRUE(finish(player->skipToPrevious()));
    // The index goes from 2 to 1. The sentence about the missing next song is still there, because
    // a successful skip doesn't clear it.
    EXPECT_EQ(player->currentSong(), kSongs[1]);
    EXPECT_EQ(player->currentQueueIndex(), 1);
    EXPECT_EQ(player->message(), noNext);
    ASSERT_TRUE(finish(player->skipToPrevious()));
    ASSERT_TRUE(finish(player->skipToPrevious()));
    // Of the two skips the first goes from index 1 to 0. The second finds nothing before the first
    // song, so it replaces the sentence and leaves the song alone.
    EXPECT_EQ(player->message(), noPrevious);
    EXPECT_EQ(player->currentSong(), kSongs[0]);

    // Pause and resume through the player's own state.
    ASSERT_TRUE(finish(player->togglePlayPause()));
    // The last start succeeded, so the first toggle pauses and the second resumes.
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(finish(player->togglePlayPause()));
    EXPECT_TRUE(player->isPlaying());
}

// Under repeat-all the player wraps; the mirror stays on the last song.
TEST_F(PlaybackTest, AWrapUnderRepeatAllKeepsTheLastSong)
{
    ASSERT_TRUE(finish(player->play(kSongs, 2, std::nullopt)));
    // One step from the initial mode reaches repeat-all.
    player->cycleRepeatMode();
    ASSERT_EQ(player->repeatMode(), RepeatMode::all);
    // A time other than 0 is set first, so that the later reading of 0 shows a reset and not
    // merely an untouched value.
    system().time = 12;
    ASSERT_TRUE(finish(player->skipToNext()));
    // The service's player has gone from index 2 round to 0, while the mirror keeps index 2. The
    // two may differ, and since the skip succeeded no sentence appears.
    EXPECT_EQ(system().current, 0);
    EXPECT_EQ(player->currentSong(), kSongs[2]);
    EXPECT_EQ(player->currentQueueIndex(), 2);
    EXPECT_EQ(player->message(), std::nullopt);
    EXPECT_EQ(player->elapsed(), 0);
}

TEST_F(PlaybackTest, ShuffleAndRepeatModes)
{
    // The mode starts out unset, which isn't the same as off. The toggle treats unset as off, so
    // the first one turns shuffling on.
    ASSERT_FALSE(system().playerState.shuffleMode.has_value());
    player->toggleShuffle();
    EXPECT_EQ(system().playerState.shuffleMode, ShuffleMode::songs);
    EXPECT_TRUE(player->shuffleEnabled());
    player->toggleShuffle();
    EXPECT_FALSE(player->shuffleEnabled());

    QList<RepeatMode> seen;
    for (int i = 0; i < 3; ++i) {
        player->cycleRepeatMode();
        seen << player->repeatMode();
    }
    // Three steps go through all, one and none, which brings the mode back to where it began.
    EXPECT_EQ(seen, (QList<RepeatMode> {RepeatMode::all, RepeatMode::one, RepeatMode::none}));
}

TEST_F(PlaybackTest, SeekStaysWithinTheSong)
{
    // The target is held between 0 and the song's length: -5 becomes 0, and 95 in a 40 s song
    // becomes 40. With no length, a length of 0 or no song at all the upper bound is 0, so a
    // target of 10 also ends at 0.
    const struct {
        const char *name;
        std::optional<Song> current;
        double target;
        double position;
    } cases[] = {
        {"negative", song("a", 40), -5, 0},
        {"inside", song("a", 40), 12.5, 12.5},
        {"past the end", song("a", 40), 95, 40},
        {"no duration", song("a", std::nullopt), 10, 0},
        {"duration 0", song("a", 0), 10, 0},
        {"no song", std::nullopt, 10, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh player for each case keeps the previous song from carrying over, which the case
        // without a song depends on.
        make();
        if (c.current)
            ASSERT_TRUE(finish(player->play({*c.current}, 0, std::nullopt)));
        // 7 is none of the expected positions, so a seek that did nothing would be noticed, also
        // in the case without a song.
        system().time = 7;
        player->seek(c.target);
        EXPECT_EQ(system().time, c.position);
        EXPECT_EQ(player->elapsed(), c.position);
    }
}

// Everything stop should clear or keep is first given a value other than its initial one, since
// otherwise a cleared field couldn't be told from one that was never set.
TEST_F(PlaybackTest, StopKeepsTheModesAndTheSentence)
{
    ASSERT_TRUE(finish(player->play(kSongs, 1, Artwork {QStringLiteral("https://a/{w}")})));
    player->toggleShuffle();
    player->cycleRepeatMode();
    system().playerState.audioVariant = AudioVariant::lossless;
    system().time = 9;
    // The variant and the time were set on the fake directly, so the player knows them only after
    // it reads the state again.
    player->refreshPlaybackState();
    // Index 1 does have a song before it, so the skip fails only through this error. The sentence
    // is the same as at the start of the queue.
    system().previousFailure = Error::failure(QStringLiteral("refused"));
    ASSERT_TRUE(finish(player->skipToPrevious()));
    ASSERT_TRUE(player->message().has_value());

    player->stop();
    EXPECT_FALSE(player->hasCurrentSong());
    EXPECT_EQ(player->currentSongID(), std::nullopt);
    EXPECT_TRUE(player->queuedSongs().isEmpty());
    EXPECT_EQ(player->currentQueueIndex(), 0);
    EXPECT_EQ(player->queueArtwork(), std::nullopt);
    EXPECT_EQ(player->elapsed(), 0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(system().playerState.status, PlaybackStatus::stopped);
    EXPECT_TRUE(player->shuffleEnabled());
    EXPECT_EQ(player->repeatMode(), RepeatMode::all);
    // The variant's label outlasts the stream: stopping doesn't turn it back to the one for no
    // active stream.
    EXPECT_EQ(player->audioVariantLabel(), QStringLiteral("Lossless"));
    EXPECT_EQ(player->message(), QStringLiteral("There isn’t a previous Apple Music track in this queue."));
    // Without a song there is no artist to show, so the subtitle falls back to a prompt.
    EXPECT_EQ(player->nowPlayingSubtitle(), QStringLiteral("Choose something to play"));
}

TEST_F(PlaybackTest, AudioVariantLabels)
{
    // An absent variant has a label of its own, so the text is never empty for the values listed.
    const struct {
        std::optional<AudioVariant> variant;
        const char *label;
    } cases[] = {
        {std::nullopt, "No active stream"},
        {AudioVariant::dolbyAtmos, "Dolby Atmos"},
        {AudioVariant::dolbyAudio, "Dolby Audio"},
        {AudioVariant::lossless, "Lossless"},
        {AudioVariant::highResolutionLossless, "Hi-Res Lossless"},
        {AudioVariant::lossyStereo, "High Quality"},
        {AudioVariant::spatialAudio, "Spatial Audio"},
    };
    for (const auto &c : cases) {
        system().playerState.audioVariant = c.variant;
        // Reading the state directly brings the new variant in without waiting for a monitor tick.
        player->refreshPlaybackState();
        EXPECT_EQ(player->audioVariantLabel(), QString::fromUtf8(c.label));
    }
}

// The monitor reads the player every 0.45 s on the player's clock; a time
// that is negative or not a number reads as 0; a tick that finds nothing
// new signals nothing.
TEST_F(PlaybackTest, TheMonitorFollowsThePlayer)
{
    // Monitoring runs from construction, before anything has been played.
    ASSERT_TRUE(player->isMonitoring());
    clock->advance(0);
    ASSERT_TRUE(finish(player->play(kSongs, 0, std::nullopt)));
    system().time = 3;
    // 0.44 s is just short of the 0.45 s interval, so the old time is still shown. The further
    // 0.01 s completes the interval and brings in the 3.
    clock->advance(0.44);
    EXPECT_EQ(player->elapsed(), 0);
    clock->advance(0.01);
    EXPECT_EQ(player->elapsed(), 3);

    // Comparisons with NaN are false, so a test for less than 0 alone would let it through. That
    // is why it has a case beside -1.
    for (const double time : {std::numeric_limits<double>::quiet_NaN(), -1.0}) {
        system().time = time;
        clock->advance(MacAppleMusicPlayer::kMonitorInterval);
        EXPECT_EQ(player->elapsed(), 0);
    }

    const QList<void (MacAppleMusicPlayer::*)()> signals {&MacAppleMusicPlayer::isPlayingChanged,
        &MacAppleMusicPlayer::elapsedChanged, &MacAppleMusicPlayer::shuffleEnabledChanged,
        &MacAppleMusicPlayer::repeatModeChanged, &MacAppleMusicPlayer::activeAudioVariantChanged,
        &MacAppleMusicPlayer::currentSongChanged, &MacAppleMusicPlayer::messageChanged};
    // A QSignalSpy can't be copied, so each is held by pointer. They are attached only now, so the
    // signals from starting and from the earlier ticks aren't counted.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto signal : signals)
        spies.push_back(std::make_unique<QSignalSpy>(player.get(), signal));
    // The fake's time is still -1 during these ten intervals. It reads as 0, which equals the time
    // already held, so a change has to be judged on the corrected value and not on the raw one.
    clock->advance(10 * MacAppleMusicPlayer::kMonitorInterval);
    for (const auto &spy : spies)
        EXPECT_EQ(spy->size(), 0);
}

// When the player moves on by itself the title stays and the time follows.
TEST_F(PlaybackTest, AnAutomaticAdvanceLeavesTheMirror)
{
    ASSERT_TRUE(finish(player->play(kSongs, 0, std::nullopt)));
    // This moves the fake's player from index 0 to 1 without going through the player under test,
    // as the end of a song would.
    system().advance();
    system().time = 4;
    clock->advance(MacAppleMusicPlayer::kMonitorInterval);
    EXPECT_EQ(system().current, 1);
    EXPECT_EQ(player->currentSong(), kSongs[0]);
    EXPECT_EQ(player->elapsed(), 4);
}

// Inserting or removing a section always signals; a list or an offset
// signals only on a real change.
TEST_F(PlaybackTest, PagingSetsSignalEveryChange)
{
    QSignalSpy loaded(player.get(), &MacAppleMusicPlayer::loadedSectionsChanged);
    player->insertLoadedSection(MacAppleMusicSection::songs);
    player->insertLoadedSection(MacAppleMusicSection::songs);
    player->removeLoadedSection(MacAppleMusicSection::albums);
    // Two of the three calls change nothing: the second insert is a duplicate, and the removed
    // section was never there. Anyone listening must expect signals without a change.
    EXPECT_EQ(loaded.size(), 3);
    EXPECT_EQ(player->loadedSections(), QSet<MacAppleMusicSection> {MacAppleMusicSection::songs});

    QSignalSpy offsets(player.get(), &MacAppleMusicPlayer::libraryOffsetsChanged);
    player->setLibraryOffset(MacAppleMusicSection::songs, 30);
    player->setLibraryOffset(MacAppleMusicSection::songs, 30);
    // The second call stores the same 30 and stays silent. The song list below is likewise
    // compared by content.
    EXPECT_EQ(offsets.size(), 1);
    QSignalSpy songs(player.get(), &MacAppleMusicPlayer::catalogSongsChanged);
    player->setCatalogSongs(kSongs);
    player->setCatalogSongs(kSongs);
    EXPECT_EQ(songs.size(), 1);
}

// The setting is checked in both directions: from the defaults to a new player and its queue, then
// from an assignment back to both.
TEST_F(PlaybackTest, TheHistoryFlagIsReadAndEveryAssignmentWritten)
{
    // Only a stored false turns the flag off. A missing value and one of the wrong type both give
    // true, so the text "no" doesn't count as a refusal.
    const struct {
        const char *name;
        std::optional<QVariant> stored;
        bool initial;
    } cases[] = {
        {"absent", std::nullopt, true},
        {"false", QVariant(false), false},
        {"true", QVariant(true), true},
        {"not a Bool", QVariant(QStringLiteral("no")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults outlive each rebuild, so the previous case's value is removed first;
        // otherwise the absent case wouldn't be one after any reordering.
        defaults.remove(MacAppleMusicPlayer::kAffectsListeningHistoryKey);
        if (c.stored)
            defaults.set(MacAppleMusicPlayer::kAffectsListeningHistoryKey, *c.stored);
        // The flag is read at construction, so the stored value has to be in place before the
        // player is made.
        make();
        EXPECT_EQ(player->contributesToAppleMusicHistory(), c.initial);
        ASSERT_TRUE(finish(player->play(kSongs, 0, std::nullopt)));
        EXPECT_EQ(system().queue().affectsListeningHistory, c.initial);
    }

    // The same value still writes and applies.
    make();
    // The rebuilt player starts with true. Removing the key and setting the queue's flag to false
    // puts both out of step with it, so that assigning true again leaves visible marks.
    defaults.remove(MacAppleMusicPlayer::kAffectsListeningHistoryKey);
    system().setAffectsListeningHistory(false);
    QSignalSpy changed(player.get(), &MacAppleMusicPlayer::contributesToAppleMusicHistoryChanged);
    player->setContributesToAppleMusicHistory(true);
    // The player's own value was true already, so no change is signalled, yet the defaults and the
    // queue are both brought to true.
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(defaults.boolValue(MacAppleMusicPlayer::kAffectsListeningHistoryKey), true);
    EXPECT_TRUE(system().queue().affectsListeningHistory);
}
