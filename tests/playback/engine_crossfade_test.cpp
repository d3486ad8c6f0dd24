/*
 * Renders the audio engine offline and checks how one file passes into the next, by crossfade, by
 * a switch of the audio graph or by a refused attempt. Time moves only as frames are rendered, so
 * positions and the ends of fades can be checked to the frame. The outgoing file is a 440 Hz tone
 * and the incoming one a 660 Hz tone, which lets both levels be read from the same mix.
 * Crossfading has to be enabled before a fade is asked for, and from the moment it starts the
 * incoming file is the engine's current one.
 */
#include "tests/playback/offline_rig.h"

#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace velmo;
using velmo::test::OfflineRig;

namespace {

constexpr int kRate = 44100;
// One step of the ramp: 22 periods of 440 Hz and 33 of 660 Hz, so both
// tones' amplitudes are measured exactly over it.
constexpr size_t kStepFrames = 2205;
constexpr double kToneLevel = 0.125; // of the made tones

// Calling this again with the same length gives the same path, which the tests rely on when they
// compare it with the current or released file. startFade() counts on the default of 8 s.
QString outgoingTone(double seconds = 8)
{
    return test::makeTone(440, qint64(seconds * kRate));
}

// The default of 10 s is longer than any test here plays it, so the incoming file does not run out
// during a check.
QString incomingTone(double seconds = 10)
{
    return test::makeTone(660, qint64(seconds * kRate));
}

// Level of each tone over one ramp step from `fromFrame`, as a share of its
// full level.
struct Levels {
    double outgoing;
    double incoming;
};

Levels levelsAt(const OfflineRig &rig, size_t fromFrame)
{
    return {test::toneAmplitude(rig.rendered, fromFrame, kStepFrames, 440) / kToneLevel,
        test::toneAmplitude(rig.rendered, fromFrame, kStepFrames, 660) / kToneLevel};
}

// The last ramp step rendered.
Levels lastLevels(const OfflineRig &rig)
{
    // At least one step must have been rendered; the unsigned subtraction would wrap round
    // otherwise.
    return levelsAt(rig, rig.frames() - kStepFrames);
}

// Plays the 440 Hz tone with `left` seconds to go and crossfades into the
// 660 Hz one.
void startFade(OfflineRig &rig, double left, const QString &next = incomingTone())
{
    rig.engine.setCrossfadeEnabled(true);
    // The last argument is the starting position: with 6 s left, the 8 s tone starts at 2 s.
    ASSERT_TRUE(rig.play(outgoingTone(), 0, 8 - left));
    ASSERT_TRUE(rig.engine.crossfade(next, outgoingTone(), 0));
    ASSERT_TRUE(rig.engine.isCrossfading());
}

} // namespace

TEST(Crossfade, EqualPowerFromOneToneIntoTheOther)
{
    OfflineRig rig;
    startFade(rig, 6);
    EXPECT_DOUBLE_EQ(rig.engine.fadeLength(), 6);
    EXPECT_EQ(rig.engine.currentFile()->path, incomingTone());
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), 0);
    rig.output.renderSeconds(6.5);

    // The incoming file starts from silence ...
    EXPECT_LT(levelsAt(rig, 0).incoming, 1e-3);
    // ... and each step's volumes follow sine and cosine under the pre-mix's 1/√2.
    for (const int step : {1, 30, 60, 90, 119}) {
        // A step is 2205 frames or 0.05 s, so 6 s make 120 steps. Step 30 is a quarter of the way,
        // at an angle of 22.5 degrees: sine 0.383 and cosine 0.924, times 0.707, give 0.271
        // incoming and 0.653 outgoing.
        const double progress = step / 120.0;
        const Levels levels = levelsAt(rig, size_t(step) * kStepFrames);
        EXPECT_NEAR(levels.incoming, std::sin(progress * M_PI / 2) * M_SQRT1_2, 0.005) << "step " << step;
        EXPECT_NEAR(levels.outgoing, std::cos(progress * M_PI / 2) * M_SQRT1_2, 0.005) << "step " << step;
    }
    // At the midpoint both stand at half their level: within 1 %.
    const Levels middle = levelsAt(rig, 60 * kStepFrames);
    EXPECT_NEAR(middle.incoming, 0.5, 0.005);
    EXPECT_NEAR(middle.outgoing, 0.5, 0.005);

    // Afterwards the second tone plays at full level, the first is gone.
    const Levels after = lastLevels(rig);
    // The factor of 1/√2 applies only during the fade; if it stayed, this would read 0.707.
    EXPECT_NEAR(after.incoming, 1.0, 0.01);
    EXPECT_LT(after.outgoing, 1e-4);
    EXPECT_FALSE(rig.engine.isCrossfading());
    EXPECT_EQ(rig.released, std::vector<QString> {outgoingTone()});
    EXPECT_NEAR(rig.engine.currentTime(), 6.5, 1e-9);
    EXPECT_TRUE(rig.finished.empty()); // the outgoing file's end is not the track's
}

TEST(Crossfade, FadeLengthFollowsTheSettingTheTimeLeftAndTheNextFile)
{
    struct Case {
        const char *name;
        double setting;
        double left; // of the 14 s outgoing file
        double nextSeconds;
        double expected;
    };
    // The length is the smallest of the setting, capped at 12 s, the time left and the length of
    // the next file, but not below 0.5 s in the row with 0.2 s left. There the fade outlasts the
    // outgoing file.
    const Case cases[] = {
        {"setting", 6, 10, 14, 6},
        {"20 s behaves as 12 s", 20, 14, 14, 12},
        {"2 s left", 6, 2, 14, 2},
        {"0.2 s left", 6, 0.2, 14, 0.5},
        {"1 s next file", 6, 10, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OfflineRig rig;
        std::vector<qint64> releasedAt;
        rig.engine.onOutgoingReleased = [&](const QString &) { releasedAt.push_back(rig.output.renderedFrames()); };
        rig.engine.setCrossfadeDuration(c.setting);
        rig.engine.setCrossfadeEnabled(true);
        ASSERT_TRUE(rig.play(outgoingTone(14), 0, 14 - c.left));
        ASSERT_TRUE(rig.engine.crossfade(incomingTone(c.nextSeconds), outgoingTone(14), 0));
        EXPECT_DOUBLE_EQ(rig.engine.fadeLength(), c.expected);

        // Halfway through, the incoming tone is at half its level ...
        rig.output.renderSeconds(c.expected / 2 + 0.05);
        // The step measured is the last 0.05 s rendered, so it starts exactly at half the fade:
        // for 6 s, 3.05 s are rendered and the step begins at 3.00.
        EXPECT_NEAR(lastLevels(rig).incoming, 0.5, 0.005);
        EXPECT_TRUE(rig.engine.isCrossfading());
        // ... and the fade ends with the first step at or after its length.
        rig.output.renderSeconds(c.expected / 2 + 0.1);
        ASSERT_EQ(releasedAt.size(), 1u);
        // For a fade of 6 s the release falls between frame 264600 and one step of 2205 frames
        // later, with one more frame for rounding.
        EXPECT_GE(releasedAt[0], qint64(c.expected * kRate));
        EXPECT_LE(releasedAt[0], qint64((c.expected + 0.05) * kRate) + 1);
        EXPECT_FALSE(rig.engine.isCrossfading());
    }
}

TEST(Crossfade, TransportDuringAFadeEndsItAtOnce)
{
    struct Case {
        const char *name;
        std::function<void(OfflineRig &)> action;
        bool plays; // afterwards
        double position; // of the incoming file, right after the action
    };
    // The fade is 3 s old when each action runs. Whatever ends it, the outgoing file is the one
    // released, and the incoming file keeps its position of 3.0 unless a seek, a stop or a new
    // load changes it.
    const Case cases[] = {
        {"pause, then resume",
            [](OfflineRig &rig) {
                rig.engine.pause();
                rig.output.renderSeconds(1);
                // Paused: silent, and the fade neither moves nor ends.
                for (size_t i = rig.rendered.size() - size_t(kRate) * 2; i < rig.rendered.size(); ++i)
                    ASSERT_EQ(rig.rendered[i], 0.0f);
                // Pausing alone keeps the fade and both files. It is resume() that ends it, and
                // the second of silence does not count towards the position.
                EXPECT_TRUE(rig.engine.isCrossfading());
                EXPECT_TRUE(rig.released.empty());
                EXPECT_TRUE(rig.engine.resume());
            },
            true, 3.0},
        {"seek", [](OfflineRig &rig) { rig.engine.seek(1.0); }, true, 1.0},
        {"pause, then seek",
            [](OfflineRig &rig) {
                rig.engine.pause();
                rig.engine.seek(1.0);
            },
            false, 1.0},
        {"pause, then settled paused",
            [](OfflineRig &rig) {
                rig.engine.pause();
                // The argument says whether the incoming file plays on; with false it stays paused
                // at 3.0.
                rig.engine.settleCrossfade(false);
            },
            false, 3.0},
        {"crossfade switched off",
            [](OfflineRig &rig) {
                rig.engine.setCrossfadeEnabled(false);
                EXPECT_FALSE(rig.engine.isCrossfadeEnabled());
            },
            true, 3.0},
        {"settled while playing", [](OfflineRig &rig) { rig.engine.settleCrossfade(true); }, true, 3.0},
        {"stop", [](OfflineRig &rig) { rig.engine.stop(); }, false, 0},
        {"new load", [](OfflineRig &rig) { rig.engine.beginLoad(); }, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OfflineRig rig;
        startFade(rig, 6);
        rig.output.renderSeconds(3);
        c.action(rig);
        EXPECT_FALSE(rig.engine.isCrossfading());
        EXPECT_EQ(rig.released, std::vector<QString> {outgoingTone()});
        EXPECT_NEAR(rig.engine.currentTime(), c.position, 1e-9);

        rig.output.renderSeconds(0.1);
        const Levels levels = lastLevels(rig);
        EXPECT_NEAR(levels.incoming, c.plays ? 1.0 : 0.0, 0.01);
        EXPECT_LT(levels.outgoing, 1e-4);
        EXPECT_NEAR(rig.engine.currentTime(), c.plays ? c.position + 0.1 : c.position, 1e-9);
        // Nothing of the old fade comes back later.
        rig.output.renderSeconds(4);
        // By now the 6 s of the old fade would have passed, so a completion left over from it
        // would have released the file a second time.
        EXPECT_EQ(rig.released.size(), 1u);
        EXPECT_LT(lastLevels(rig).outgoing, 1e-4);
    }
}

TEST(Crossfade, StaleRampCompletionsChangeNothing)
{
    // The ramp's end reaches the main thread late, as from a real-time
    // output; by then the fade it belonged to is gone.
    struct Case {
        const char *name;
        std::function<void(OfflineRig &)> supersede;
        size_t releasedBefore; // by the superseding step
    };
    const Case cases[] = {
        {"paused", [](OfflineRig &rig) { rig.engine.pause(); }, 0},
        {"newer fade",
            [](OfflineRig &rig) {
                // Switching off settles the first fade, which makes the one release expected here.
                // The new fade runs back from 660 Hz to 440 Hz.
                rig.engine.setCrossfadeEnabled(false);
                rig.engine.setCrossfadeEnabled(true);
                ASSERT_TRUE(rig.engine.crossfade(outgoingTone(), incomingTone(), 0));
            },
            1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OfflineRig rig;
        // Holds back the ramp's completion until deliverLateEvents() is called.
        rig.output.setDeliversAtOnce(false);
        startFade(rig, 6);
        rig.output.renderSeconds(6.1); // the ramp has ended, the main thread has not heard
        EXPECT_TRUE(rig.engine.isCrossfading());
        const qint64 fadeGeneration = rig.engine.fadeGeneration();
        c.supersede(rig);
        // The higher generation is what marks the waiting completion as belonging to an older
        // state of the fade.
        EXPECT_GT(rig.engine.fadeGeneration(), fadeGeneration);
        test::deliverLateEvents();
        // Had the late completion been obeyed, it would have ended the paused fade or cut the
        // newer one short, and added a release.
        EXPECT_TRUE(rig.engine.isCrossfading());
        EXPECT_EQ(rig.released.size(), c.releasedBefore);
    }
}

TEST(Crossfade, SwitchingTheGraphKeepsThePositionAndWhetherItPlays)
{
    const QString sine = test::makeMedia(
        QStringLiteral("sine-44100-2.wav"), test::sineInput(88200, kRate, 2) + QStringList {"-c:a", "pcm_f32le"});
    // One second and 10 frames: a position rounded to whole seconds would shift the wave and fail
    // the comparison below.
    constexpr qint64 kAt = 44110;
    for (const bool enable : {true, false}) {
        for (const bool playing : {true, false}) {
            SCOPED_TRACE(testing::Message() << "enable " << enable << ", playing " << playing);
            OfflineRig rig;
            // Starts in the opposite mode, so that the call below really switches the graph.
            rig.engine.setCrossfadeEnabled(!enable);
            ASSERT_TRUE(rig.play(sine));
            rig.output.render(kAt);
            if (!playing)
                rig.engine.pause();
            rig.engine.setCrossfadeEnabled(enable);
            EXPECT_EQ(rig.engine.isCrossfadeEnabled(), enable);
            EXPECT_EQ(rig.engine.isPlaybackIntended(), playing);
            EXPECT_DOUBLE_EQ(rig.engine.currentTime(), double(kAt) / kRate);
            if (!playing) {
                rig.output.render(4410);
                for (size_t i = size_t(kAt) * 2; i < rig.rendered.size(); ++i)
                    ASSERT_EQ(rig.rendered[i], 0.0f);
                ASSERT_TRUE(rig.engine.resume());
            }
            // Taken after any silence, so that the comparison starts with the first frame played
            // after the switch.
            const size_t from = rig.frames();
            rig.output.render(1000);
            // Frame kAt + i must come next: a lost, repeated or silent frame would show as a wrong
            // sample. The factor of 2 picks the first channel of the interleaved pair.
            for (qint64 i = 0; i < 1000; ++i)
                ASSERT_NEAR(rig.rendered[(from + size_t(i)) * 2], test::sineSample(kAt + i), 1e-4) << i;
        }
    }
}

TEST(Transitions, AreRefusedWithoutChangingAnything)
{
    const QString otherRate = test::makeTone(660, 48000, 48000);
    const QString mono = test::makeTone(660, 44100, 44100, 1);
    struct Case {
        const char *name;
        bool crossfade; // the graph
        std::function<void(OfflineRig &)> setUp;
        std::function<bool(AudioEngine &)> attempt;
    };
    // The returned function captures the path by value, since it is called only after this helper
    // has returned.
    const auto gapless
        = [](const QString &path) { return [path](AudioEngine &engine) { return engine.prepareGapless(path, 0); }; };
    const auto fade = [](const QString &path) {
        return [path](AudioEngine &engine) { return engine.crossfade(path, outgoingTone(), 0); };
    };
    const auto nothing = [](OfflineRig &) {};
    const Case cases[] = {
        {"gapless without a current file", false, [](OfflineRig &rig) { rig.engine.stop(); }, gapless(incomingTone())},
        {"gapless twice", false, [](OfflineRig &rig) { ASSERT_TRUE(rig.engine.prepareGapless(incomingTone(), 0)); },
            gapless(incomingTone())},
        {"gapless at another rate", false, nothing, gapless(otherRate)},
        {"gapless in mono after stereo", false, nothing, gapless(mono)},
        {"gapless with a missing file", false, nothing, gapless(QStringLiteral("/nonexistent/next.flac"))},
        {"gapless with the output stopped", false, [](OfflineRig &rig) { rig.output.setDeviceAvailable(false); },
            gapless(incomingTone())},
        {"crossfade switched off", false, nothing, fade(incomingTone())},
        {"crossfade during a crossfade", true,
            [](OfflineRig &rig) { ASSERT_TRUE(rig.engine.crossfade(incomingTone(), outgoingTone(), 0)); },
            fade(outgoingTone())},
        {"crossfade at another rate", true, nothing, fade(otherRate)},
        {"crossfade with the output stopped", true, [](OfflineRig &rig) { rig.output.setDeviceAvailable(false); },
            fade(incomingTone())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OfflineRig rig;
        rig.engine.setCrossfadeEnabled(c.crossfade);
        ASSERT_TRUE(rig.play(outgoingTone()));
        rig.output.render(4410);
        c.setUp(rig);
        // Read after setUp, which may itself change the state, so that only the attempt is judged.
        // It is optional because the first row has stopped the engine and has no current file.
        const std::optional<QString> current
            = rig.engine.currentFile() ? std::optional(rig.engine.currentFile()->path) : std::nullopt;
        const bool pending = rig.engine.pendingFile().has_value();
        const bool crossfading = rig.engine.isCrossfading();
        const qint64 generation = rig.engine.playGeneration();

        EXPECT_FALSE(c.attempt(rig.engine));
        EXPECT_EQ(rig.engine.currentFile() ? std::optional(rig.engine.currentFile()->path) : std::nullopt, current);
        // In the row that prepares twice this stays true: the refusal must not throw away the file
        // already prepared.
        EXPECT_EQ(rig.engine.pendingFile().has_value(), pending);
        EXPECT_EQ(rig.engine.isCrossfading(), crossfading);
        EXPECT_EQ(rig.engine.playGeneration(), generation);
    }
}
