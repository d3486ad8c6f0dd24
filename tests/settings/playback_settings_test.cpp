/*
 * Runs the playback settings model against a player whose output and clock the tests drive by
 * hand. Changes go in through the model and are checked three ways: in its display texts, in the
 * stored preferences, and in the player itself. The shared defaults object is what carries values
 * over a player restart. Audio moves when a test calls render and time when it advances the clock,
 * and settle must follow for queued work to reach the player.
 */
#include "platform/bookmark.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "velmo/design/mac_theme.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/settings/mac_playback_settings_model.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

constexpr int kRate = 44100;

class PlaybackSettingsTest : public test::TempHomeTest {
protected:
    MacPlaybackSettingsModel &model()
    {
        // Built at the first call, on the player the fixture holds at that moment. A test can
        // therefore prepare the player first, or reset m_model to get a new model later.
        if (!m_model)
            m_model = std::make_unique<MacPlaybackSettingsModel>(*fixture.player, fixture.loudness);
        return *m_model;
    }

    // Loads through a fresh store, so the result comes from the defaults and not from anything the
    // model remembers.
    QList<float> storedGains() { return MacPlaybackPreferencesStore(defaults).load().equalizerGains; }

    static MacTrack track(const QString &id, const QString &path)
    {
        MacTrack track;
        track.libraryID = id;
        track.descriptor.title = QStringLiteral("Song ") + id;
        track.descriptor.durationSeconds = 5;
        track.bookmark = Bookmark::create(path).value();
        return track;
    }

    static void settle()
    {
        // Handling one event can queue another, so a single pass may leave work behind. The count
        // is fixed: this returns without waiting for timers or events that come later.
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
    }

    // The order matters: theme and fixture are built on defaults. Destruction runs backwards, so
    // the model goes before the fixture whose player and loudness it was given.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacTheme theme {defaults};
    test::SettingsFixture fixture {defaults, theme};
    std::unique_ptr<MacPlaybackSettingsModel> m_model;
};

TEST_F(PlaybackSettingsTest, PresetsAndToneControlsAreStoredAndSurviveARestart)
{
    ASSERT_FALSE(model().equalizerEnabled());
    EXPECT_EQ(model().presetNames(), (QStringList {"Flat", "Bass Boost", "Treble", "Vocal", "Rock", "Warm"}));

    model().applyPreset(1); // "Bass Boost" with the equalizer off turns it on
    EXPECT_TRUE(model().equalizerEnabled());
    // Ten bands, lowest first. The later steps start from these values.
    EXPECT_EQ(storedGains(), (QList<float> {6, 5, 4, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(MacPlaybackPreferencesStore(defaults).load().equalizerEnabled);

    // The first band is already 6, the second rises from 5 to 6 and the third keeps the preset's
    // 4, so the bass control reaches band 1 but not band 2.
    model().setBassGain(6);
    EXPECT_EQ(model().bassText(), QStringLiteral("+6 dB"));
    EXPECT_EQ(model().bandTexts().mid(0, 3), (QStringList {"+6 dB", "+6 dB", "+4 dB"}));
    // -2.4 is kept as -2, and the treble text follows the last band, index 9.
    model().setBandGain(9, -2.4); // the slider's step: a whole dB
    EXPECT_EQ(model().trebleText(), QStringLiteral("-2 dB"));
    model().setPreamp(-3);
    model().setCrossfadeEnabled(true);
    // 20 is beyond the longest crossfade and is held to 12 seconds.
    model().setCrossfadeDuration(20);
    EXPECT_EQ(model().crossfadeText(), QStringLiteral("12s"));

    // The model is dropped before the player it was built on is restarted. The next model() call
    // makes a new one, so the values below have to come from storage.
    m_model.reset();
    fixture.restartPlayer();
    EXPECT_TRUE(model().equalizerEnabled());
    EXPECT_EQ(model().bandTexts().mid(0, 3), (QStringList {"+6 dB", "+6 dB", "+4 dB"}));
    EXPECT_EQ(model().bandTexts().last(), QStringLiteral("-2 dB"));
    EXPECT_EQ(model().preampText(), QStringLiteral("-3 dB"));
    EXPECT_EQ(model().crossfadeText(), QStringLiteral("12s"));
}

TEST_F(PlaybackSettingsTest, SoundCheckWritesTheLoudnessSwitch)
{
    EXPECT_TRUE(model().soundCheckEnabled());
    model().setSoundCheckEnabled(false);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("loudness.enabled")), false);
    fixture.loudness.setEnabled(true); // elsewhere, shown here
    EXPECT_TRUE(model().soundCheckEnabled());
}

TEST_F(PlaybackSettingsTest, TheOutputLineNamesTheDeviceAndItsRate)
{
    EXPECT_EQ(model().outputSubtitle(), QStringLiteral("Offline Output · 44.1 kHz"));
    // Without a device both halves of the line change: the name becomes a general one and the rate
    // is no longer a number. The model is told to look again before the text is read.
    fixture.output.setDeviceAvailable(false);
    model().refreshOutput();
    EXPECT_EQ(model().outputSubtitle(), QStringLiteral("System Output · rate follows device"));
}

TEST_F(PlaybackSettingsTest, ATimedSleepTimerCountsDownOnThePlayersClockAndPauses)
{
    const QString path = test::makeMedia(QStringLiteral("settings-sine-5s.wav"), test::sineInput(5 * kRate));
    const QList<MacTrack> queue {track(QStringLiteral("a"), path)};
    fixture.player->play(queue.first(), queue, std::nullopt);
    settle();
    ASSERT_TRUE(fixture.player->isPlaying());

    EXPECT_EQ(model().sleepStatus(), QString());
    model().setSleepTimer(15);
    EXPECT_TRUE(model().hasSleepTimer());
    EXPECT_EQ(model().sleepStatus(), QStringLiteral("Playback pauses in 15:00."));
    // 15 minutes are 900 seconds. After 0.4 there are 899.6 left, shown as 14:59, so part seconds
    // are cut off and not rounded up.
    fixture.clock->advance(0.4);
    EXPECT_EQ(model().sleepStatus(), QStringLiteral("Playback pauses in 14:59."));

    // "End of Track" replaces the countdown; "30 min" the end-of-track line.
    model().sleepAtEndOfTrack();
    EXPECT_EQ(model().sleepStatus(), QStringLiteral("Playback will pause when the current track ends."));
    // Asked of the player and not the model: the timed end is really gone, not just hidden by the
    // new text.
    EXPECT_FALSE(fixture.player->sleepTimerEnd());
    model().setSleepTimer(30);
    EXPECT_FALSE(fixture.player->sleepAtEndOfTrack());
    EXPECT_EQ(model().sleepStatus(), QStringLiteral("Playback pauses in 30:00."));
    model().cancelSleepTimer();
    EXPECT_FALSE(model().hasSleepTimer());

    model().setSleepTimer(15);
    // Exactly 15 minutes, so reaching the deadline is enough to pause. No audio is rendered in
    // this test, so the pause comes from the timer and not from the five-second track running out.
    fixture.clock->advance(900);
    settle();
    EXPECT_FALSE(fixture.player->isPlaying());
    EXPECT_FALSE(model().hasSleepTimer());
    EXPECT_EQ(model().sleepStatus(), QString());
}

TEST_F(PlaybackSettingsTest, EndOfTrackStopsAfterTheCurrentTrackEvenWithGapless)
{
    const QString first = test::makeMedia(QStringLiteral("settings-sine-5s.wav"), test::sineInput(5 * kRate));
    // One more than the first file's 220500, so the two files differ.
    const QString second = test::makeMedia(QStringLiteral("settings-sine-5s-b.wav"), test::sineInput(5 * kRate + 1));
    ASSERT_TRUE(fixture.player->gaplessEnabled());
    const QList<MacTrack> queue {track(QStringLiteral("a"), first), track(QStringLiteral("b"), second)};
    qint64 rendered = 0;
    // Set before play, so the count covers every frame rendered in this test.
    fixture.output.onRendered = [&rendered](const float *, qint64 frames, AudioOutputFormat) { rendered += frames; };
    fixture.player->play(queue.first(), queue, std::nullopt);
    settle();
    // Far enough for the gapless hand-over to the second file to be prepared.
    fixture.output.render(3 * kRate);
    settle();
    model().sleepAtEndOfTrack();
    // The limit of 12 seconds is longer than both tracks together, so a player that fails to stop
    // ends the loop and fails the checks instead of hanging. Settling after each block lets the
    // player act on the end of the track.
    while (fixture.player->isPlaying() && rendered < 12 * kRate) {
        fixture.output.render(4096);
        settle();
    }
    EXPECT_FALSE(fixture.player->isPlaying());
    EXPECT_EQ(fixture.player->currentTrack()->libraryID, QStringLiteral("a"));
    // The first track is 5 seconds long. The extra second leaves room for the last block of 4096
    // frames, but not for playing the second track through.
    EXPECT_LT(rendered, 6 * kRate);
    EXPECT_FALSE(model().hasSleepTimer());
}

} // namespace
