/*
 * Drives the playback engine through an offline rig, where audio moves on only when a test renders
 * it, so positions and finish events can be checked by exact frame. The usual path is play, render
 * a chosen number of frames, act on the engine, render again, then compare the captured samples
 * with the reference sine from the expected file frame. The rig keeps the rendered samples, the
 * finish events and the recovery failures, so a test notes the frame count before an action and
 * compares from there. Later tests change the output device or its rate, and check when the engine
 * restarts the output and where it picks up.
 */
#include "tests/playback/offline_rig.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;
using velmo::test::OfflineRig;

namespace {

constexpr int kRate = 44100;
// 2 s of the 440 Hz reference sine (16-bit steps): every rendered frame tells
// which frame of the file it came from.
constexpr qint64 kFileFrames = 88200;

// The frame count passed on does not depend on the rate, so files at higher rates are shorter:
// 88200 frames last 2 s at 44.1 kHz but about 0.92 s at 96 kHz. Seek targets must fit the shorter
// length.
QString sineFile(int sampleRate = kRate, int channels = 2)
{
    // Rate and channel count are part of the name, so formats do not share a file. Float samples
    // keep the encoder from adding rounding of its own.
    return test::makeMedia(QStringLiteral("sine-%1-%2.wav").arg(sampleRate).arg(channels),
        test::sineInput(kFileFrames, sampleRate, channels) + QStringList {"-c:a", "pcm_f32le"});
}

// Whether `count` rendered frames from `at` are the file's frames from `fileFrame`.
void expectFileFrames(const OfflineRig &rig, size_t at, qint64 fileFrame, qint64 count)
{
    // Guards the indexing below against reading past the capture. A failed ASSERT leaves only this
    // helper, so the calling test carries on after it.
    ASSERT_GE(rig.frames(), at + size_t(count));
    // Samples are interleaved stereo, so index * 2 picks the left channel; the right one is not
    // compared.
    for (qint64 i = 0; i < count; ++i)
        ASSERT_NEAR(rig.rendered[(at + size_t(i)) * 2], test::sineSample(fileFrame + i), 1e-4)
            << "rendered frame " << at + size_t(i) << ", file frame " << fileFrame + i;
}

} // namespace

TEST(EngineTransport, StartPositionIsClampedIntoTheFile)
{
    struct Case {
        double requested;
        qint64 firstFrame;
    };
    // 1.5 s * 44100 = frame 66150. A request at or past the end lands 2205 frames (0.05 s) before
    // it, at frame 85995, which still leaves enough audio for the 1000 frames rendered below.
    const Case cases[] = {{0, 0}, {1.5, 66150}, {-4, 0}, {2, 88200 - 2205}, {60, 88200 - 2205}};
    for (const Case c : cases) {
        OfflineRig rig;
        ASSERT_TRUE(rig.play(sineFile(), 0, c.requested));
        // The position is already right before anything is rendered, so it comes from the load and
        // not from the output's progress.
        EXPECT_DOUBLE_EQ(rig.engine.currentTime(), double(c.firstFrame) / kRate) << c.requested;
        rig.output.render(1000);
        expectFileFrames(rig, 0, c.firstFrame, 1000);
        EXPECT_NEAR(rig.engine.currentTime(), double(c.firstFrame + 1000) / kRate, 1e-9);
    }
}

TEST(EngineTransport, PlaysToTheEndAndFinishesOnceAfterTheLastFrame)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    // Stops one frame short of the end: a finish raised when the last audio is scheduled, rather
    // than when it is rendered, would show up here.
    rig.output.render(kFileFrames - 1);
    EXPECT_TRUE(rig.finished.empty());
    // One more frame ends the file; the rest of this second gives a second finish event time to
    // appear.
    rig.output.render(kRate);
    ASSERT_EQ(rig.finished.size(), 1u);
    EXPECT_FALSE(rig.finished[0].handedOver);
    // Raised right after the block (4096 frames at most) that rendered the last frame.
    EXPECT_GE(rig.finished[0].renderedFrames, kFileFrames);
    EXPECT_LT(rig.finished[0].renderedFrames, kFileFrames + 4096);
    EXPECT_FALSE(rig.engine.currentFile());
    EXPECT_EQ(rig.engine.currentTime(), 0);
    expectFileFrames(rig, 0, 0, kFileFrames);
    EXPECT_EQ(rig.rendered[size_t(kFileFrames) * 2], 0.0f); // silence after it
}

TEST(EngineTransport, SeekContinuesFromTheExactFrame)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    rig.output.render(10000);
    rig.engine.seek(0.5);
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), 0.5);
    rig.output.render(5000);
    // 0.5 s is file frame 22050, and it follows directly on the 10000 frames rendered before the
    // seek, with no gap and no leftover of the old audio.
    expectFileFrames(rig, 10000, 22050, 5000);
    EXPECT_NEAR(rig.engine.currentTime(), (22050.0 + 5000) / kRate, 1e-9);

    // Seeking to the very end does nothing.
    rig.engine.seek(2.0);
    EXPECT_NEAR(rig.engine.currentTime(), (22050.0 + 5000) / kRate, 1e-9);
    rig.output.render(100);
    // Playback goes on where it was: 10000 + 5000 frames are rendered, and 22050 + 5000 = 27050 is
    // the next file frame.
    expectFileFrames(rig, 15000, 27050, 100);
}

TEST(EngineTransport, SeekWhilePausedStaysPausedAtTheNewPosition)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    rig.output.render(4410);
    rig.engine.pause();
    EXPECT_NEAR(rig.engine.currentTime(), 0.1, 1e-9);
    rig.engine.seek(1.25);
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), 1.25);
    const size_t before = rig.frames();
    rig.output.render(4410);
    // The output still pulls frames while paused, but they must not count towards the position.
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), 1.25);
    // Frames times two gives the sample index, so both channels of the paused stretch are checked
    // for silence.
    for (size_t i = before * 2; i < rig.rendered.size(); ++i)
        ASSERT_EQ(rig.rendered[i], 0.0f);
    ASSERT_TRUE(rig.engine.resume());
    rig.output.render(1000);
    // The 4410 silent frames sit between the pause and the new audio; 1.25 s is file frame 55125.
    expectFileFrames(rig, before + 4410, 55125, 1000);
}

TEST(EngineTransport, LoadingWithoutPlayingWaitsWithTheOutputRunning)
{
    OfflineRig rig;
    // The last argument loads the file without starting it. The output runs all the same, so the
    // resume below has only to let audio through.
    ASSERT_TRUE(rig.play(sineFile(), 0, 0.5, false));
    EXPECT_TRUE(rig.output.isRunning());
    EXPECT_FALSE(rig.engine.isPlaybackIntended());
    rig.output.render(4410);
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), 0.5);
    for (float sample : rig.rendered)
        ASSERT_EQ(sample, 0.0f);
    ASSERT_TRUE(rig.engine.resume());
    rig.output.render(1000);
    // The silence took 4410 output frames but none of the file, which therefore starts at 0.5 s,
    // frame 22050.
    expectFileFrames(rig, 4410, 22050, 1000);
}

TEST(EngineTransport, OnlyTheLatestLoadGenerationTakesEffect)
{
    OfflineRig rig;
    // Each beginLoad makes the tokens before it stale, so a slow load cannot replace the file of a
    // newer request.
    const qint64 first = rig.engine.beginLoad();
    const qint64 second = rig.engine.beginLoad();
    EXPECT_FALSE(rig.engine.load(sineFile(), true, first, 0, 0));
    EXPECT_FALSE(rig.engine.currentFile());
    // The stale load is turned away before it touches the output, not started and then undone.
    EXPECT_EQ(rig.output.startCount(), 0);
    EXPECT_TRUE(rig.engine.load(sineFile(), true, second, 0, 1.0));
    rig.output.render(100);
    expectFileFrames(rig, 0, kRate, 100);
}

TEST(EngineTransport, StoppedOrSupersededAudioNeverFinishesTheTrack)
{
    // Each way of throwing scheduled audio away, close to the end of the file.
    const std::function<void(OfflineRig &)> supersede[] = {
        [](OfflineRig &rig) { rig.engine.seek(0.0); },
        [](OfflineRig &rig) { rig.engine.stop(); },
        [](OfflineRig &rig) { rig.engine.beginLoad(); },
    };
    // A new rig for each action keeps one action's state from hiding the effect of another.
    for (const auto &action : supersede) {
        OfflineRig rig;
        ASSERT_TRUE(rig.play(sineFile()));
        rig.output.render(kFileFrames - 10);
        action(rig);
        // 20 frames run past the old end, which was 10 frames away, so a completion left over from
        // the discarded audio would fire here.
        rig.output.render(20);
        EXPECT_TRUE(rig.finished.empty());
    }
    // After the seek back the file plays to its new end, and finishes once.
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    rig.output.render(kFileFrames - 10);
    rig.engine.seek(1.5);
    rig.output.render(2 * kRate);
    ASSERT_EQ(rig.finished.size(), 1u);
    // 88190 frames before the seek plus the 22050 left from 1.5 s make 110240. The finish belongs
    // to that point, within one block of at most 4096 frames.
    EXPECT_GE(rig.finished[0].renderedFrames, kFileFrames - 10 + kFileFrames - 66150);
    EXPECT_LT(rig.finished[0].renderedFrames, kFileFrames - 10 + kFileFrames - 66150 + 4096);
}

TEST(EngineTransport, RefusesUnplayableFilesAndKeepsNoCurrentFile)
{
    OfflineRig rig;
    // Six channels made from one sine: the file decodes, but its layout is one the engine does not
    // play.
    const QString surround = test::makeMedia(QStringLiteral("surround.wav"),
        {"-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100:duration=0.2,pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"});
    const QString broken = test::fixtureFolder() + QStringLiteral("/broken.flac");
    // Starts with the FLAC stream marker, so the file is recognised by its first bytes and fails
    // only once its contents are parsed.
    test::writeFile(broken, QByteArray("fLaC but nothing that decodes"));
    for (const QString &path : {surround, broken, QStringLiteral("/nonexistent/file.flac")}) {
        EXPECT_FALSE(rig.play(path)) << path.toStdString();
        EXPECT_FALSE(rig.engine.currentFile());
        // A refused file is not an output failure, so it must leave no output error behind.
        EXPECT_TRUE(rig.engine.outputStartupError().isEmpty());
    }
}

TEST(EngineTransport, TheGraphReconnectsOnlyWhenTheFormatChanges)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    // Same rate and channel count as the file before it, so the running output is kept.
    ASSERT_TRUE(rig.play(sineFile(kRate, 2)));
    EXPECT_EQ(rig.output.startCount(), 1);
    ASSERT_TRUE(rig.play(sineFile(kRate, 1)));
    EXPECT_EQ(rig.output.startCount(), 2);
    ASSERT_TRUE(rig.play(sineFile(48000, 2)));
    EXPECT_EQ(rig.output.startCount(), 3);
    EXPECT_EQ(rig.engine.outputSampleRate(), 44100); // converted to the device's rate

    rig.engine.setMatchSampleRate(true);
    // The same 48 kHz file as before: only the setting has changed, and the output must be
    // reopened at the file's rate.
    ASSERT_TRUE(rig.play(sineFile(48000, 2)));
    EXPECT_EQ(rig.output.startCount(), 4);
    EXPECT_EQ(rig.engine.outputSampleRate(), 48000);
    rig.output.render(100);
    EXPECT_EQ(rig.lastFormat.sampleRate, 48000);
}

TEST(EngineTransport, OutputStartFailureIsReported)
{
    OfflineRig rig;
    rig.output.setDeviceAvailable(false);
    EXPECT_FALSE(rig.play(sineFile()));
    EXPECT_EQ(rig.engine.outputStartupError(), AudioEngine::kStartFailedText);
    EXPECT_FALSE(rig.engine.currentFile());
    EXPECT_EQ(rig.engine.outputDeviceName(), QStringLiteral("System Output"));
    // The same engine has to recover by a plain new load, which also clears the earlier error
    // text.
    rig.output.setDeviceAvailable(true);
    EXPECT_TRUE(rig.play(sineFile()));
    EXPECT_TRUE(rig.engine.outputStartupError().isEmpty());
    EXPECT_EQ(rig.engine.outputDeviceName(), QStringLiteral("Offline Output"));
}

TEST(EngineRecovery, ADeviceChangeReloadsAtTheLastPositionAfter150ms)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    rig.output.render(22050);
    rig.output.changeDevice(48000, QStringLiteral("Headphones"));
    EXPECT_FALSE(rig.output.isRunning());
    // 149 ms and then 2 ms more bracket the 150 ms delay from both sides. Rendering moves time on
    // even while the output is stopped.
    rig.output.renderSeconds(0.149);
    EXPECT_FALSE(rig.output.isRunning());
    rig.output.renderSeconds(0.002);
    ASSERT_TRUE(rig.output.isRunning());
    EXPECT_EQ(rig.output.format().sampleRate, 48000);
    // Converting to 48 kHz reads a block of input ahead.
    EXPECT_NEAR(rig.engine.currentTime(), 0.5, 0.01);
    EXPECT_TRUE(rig.engine.isPlaybackIntended());
    EXPECT_EQ(rig.engine.outputDeviceName(), QStringLiteral("Headphones"));
    EXPECT_EQ(rig.recoveryFailures, 0);
    rig.output.renderSeconds(0.5);
    EXPECT_NEAR(rig.engine.currentTime(), 1.0, 0.01);
}

TEST(EngineRecovery, ALostDeviceFailsTheRecoveryOnce)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    rig.output.render(22050);
    rig.output.setDeviceAvailable(false);
    rig.output.renderSeconds(1.0);
    EXPECT_EQ(rig.recoveryFailures, 1);
    EXPECT_FALSE(rig.engine.isPlaybackIntended());
    EXPECT_EQ(rig.engine.outputStartupError(), AudioEngine::kStartFailedText);
    // A second idle second shows that the engine has given up and does not retry, which would
    // count another failure.
    rig.output.renderSeconds(1.0);
    EXPECT_EQ(rig.recoveryFailures, 1);
}

TEST(EngineRecovery, ADeviceChangeWhilePausedWaitsForResume)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    rig.output.render(22050);
    rig.engine.pause();
    rig.output.changeDevice(44100, QStringLiteral("Speakers"));
    // Far longer than the 150 ms after which a playing engine would restart; while paused, the
    // restart is left to resume.
    rig.output.renderSeconds(1.0);
    EXPECT_FALSE(rig.output.isRunning());
    EXPECT_EQ(rig.recoveryFailures, 0);
    EXPECT_NEAR(rig.engine.currentTime(), 0.5, 1e-9);

    ASSERT_TRUE(rig.engine.resume());
    const size_t before = rig.frames();
    rig.output.render(1000);
    // The new device also runs at 44.1 kHz, so no rate conversion blurs the comparison and the
    // exact frame can be checked.
    expectFileFrames(rig, before, 22050, 1000);
}

TEST(EngineTransport, ASeekAtAConvertedRatePlaysAsAFreshLoadFromThere)
{
    // Nothing of the audio thrown away may linger in the rate converter, in
    // either shape of the graph.
    const QString file = sineFile(48000, 2);
    for (const bool crossfadeGraph : {false, true}) {
        SCOPED_TRACE(crossfadeGraph ? "crossfade graph" : "single-node graph");
        OfflineRig fresh;
        fresh.engine.setCrossfadeEnabled(crossfadeGraph);
        ASSERT_TRUE(fresh.play(file, 0, 1.0));
        fresh.output.render(4410);

        OfflineRig seeking;
        seeking.engine.setCrossfadeEnabled(crossfadeGraph);
        ASSERT_TRUE(seeking.play(file));
        seeking.output.render(10000);
        seeking.engine.seek(1.0);
        seeking.output.render(4410);
        // Compared for exact equality, without a tolerance: a single old sample left in the
        // converter would alter the first output after the seek.
        EXPECT_EQ(seeking.since(10000), fresh.rendered);
    }
}

// An output that stopped pulling (the offline one while nothing renders)
// holds up no seek, pause or volume change; once it pulls again, the last
// seek is what plays, from its exact frame.
TEST(EngineTransport, TransportNeverWaitsForAnOutputThatStoppedPulling)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(sineFile()));
    rig.output.render(4096);
    qint64 lastFrame = 0;
    for (int i = 0; i < 1000; ++i) {
        // Each seek has its own target; the last is 1000 + 37 * 999 = 37963, about 0.86 s, well
        // inside the file.
        lastFrame = 1000 + 37 * i;
        rig.engine.seek(double(lastFrame) / kRate);
        rig.engine.setVolume(i % 2 ? 0.5f : 0.25f);
        if (i % 100 == 0) {
            rig.engine.pause();
            ASSERT_TRUE(rig.engine.resume());
        }
    }
    // The loop ends on 0.5, and the reference samples are at full volume.
    rig.engine.setVolume(1.0f);
    EXPECT_TRUE(rig.engine.isPlaybackIntended());
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), double(lastFrame) / kRate);

    const size_t before = rig.frames();
    rig.output.render(4096);
    expectFileFrames(rig, before, lastFrame, 4096);
}

TEST(EngineSampleRate, ARateTheDeviceRefusesPlaysAtTheDevicesOwnRate)
{
    OfflineRig rig; // 44.1 kHz
    // 192 kHz is above this limit and falls back to 44.1 kHz without an error; 96 kHz, exactly at
    // the limit, is still accepted.
    rig.output.setHighestSampleRate(96000);
    rig.engine.setMatchSampleRate(true);
    ASSERT_TRUE(rig.play(sineFile(192000)));
    EXPECT_TRUE(rig.engine.outputStartupError().isEmpty());
    EXPECT_EQ(rig.output.format().sampleRate, kRate);
    rig.output.render(kRate / 10);
    EXPECT_NEAR(rig.engine.currentTime(), 0.1, 0.01);

    // A rate it takes is matched.
    ASSERT_TRUE(rig.play(sineFile(96000)));
    EXPECT_EQ(rig.output.format().sampleRate, 96000);
}

TEST(EngineSampleRate, MatchingTurnedOnWhilePausedTakesEffectOnResume)
{
    OfflineRig rig; // 44.1 kHz
    ASSERT_TRUE(rig.play(sineFile(48000)));
    rig.output.render(22050);
    rig.engine.pause();
    // Taken from the engine rather than assumed to be 0.5 s, since the converter may have read
    // some input ahead.
    const double paused = rig.engine.currentTime();
    EXPECT_EQ(rig.output.format().sampleRate, kRate);

    rig.engine.setMatchSampleRate(true);
    ASSERT_TRUE(rig.engine.resume());
    EXPECT_EQ(rig.output.format().sampleRate, 48000);
    EXPECT_DOUBLE_EQ(rig.engine.currentTime(), paused);
    const size_t before = rig.frames();
    rig.output.render(1000);
    // The output now runs at the file's own 48 kHz, so one rendered frame is one file frame again.
    // expectFileFrames passes no rate to the reference sine, hence the separate loop.
    const qint64 fileFrame = std::llround(paused * 48000);
    for (qint64 i = 0; i < 1000; ++i)
        ASSERT_NEAR(rig.rendered[(before + size_t(i)) * 2], test::sineSample(fileFrame + i, 48000), 1e-4) << i;

    // Resuming again at the matched rate reopens nothing.
    const int starts = rig.output.startCount();
    rig.engine.pause();
    ASSERT_TRUE(rig.engine.resume());
    EXPECT_EQ(rig.output.startCount(), starts);
}
