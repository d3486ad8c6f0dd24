/*
 * Runs the engine over a real PulseAudio output and checks that playback follows, survives or
 * cleanly gives up on changes made at the server. The fixture brings up the server first and the
 * playing engine second; a test then disturbs the sinks through pactl, or changes the engine's
 * settings, and watches what the engine reports. Waits go through qWaitFor, which keeps the event
 * loop turning, so timers and queued signals are handled meanwhile. The failure count kept by the
 * rig tells a recovery that worked from one that was given up.
 */
#include "tests/playback/sink_rig.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/pulse_server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace velmo;

namespace {

// The engine over the real output on the private daemon's null sinks.
class EnginePulseTest : public test::PulseServerTest, protected test::SinkRig {
protected:
    void SetUp() override
    {
        test::PulseServerTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before anything is played.
        if (IsSkipped() || HasFailure())
            return;
        startPlaying();
    }

    void TearDown() override
    {
        // The reverse of SetUp: the rig is reset before the base class tears down what it set up.
        reset();
        test::PulseServerTest::TearDown();
    }
};

} // namespace

TEST_F(EnginePulseTest, SwitchingTheDefaultSinkResumesThereNearTheSamePosition)
{
    // Without this starting point, finding the stream on velmo_b later would not prove that it
    // moved.
    EXPECT_EQ(sinkOfOurStream(), QStringLiteral("velmo_a"));
    const double before = engine->currentTime();
    // Started after the position is read and before the switch is asked for, so the elapsed time
    // covers the whole move.
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("velmo_b")});

    ASSERT_TRUE(QTest::qWaitFor([] { return sinkOfOurStream() == QStringLiteral("velmo_b"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return output->isRunning(); }, 5000));
    const double after = engine->currentTime();
    // Neither back to the start nor ahead of the time that really passed,
    // however long a busy machine took to notice the switch.
    EXPECT_GE(after, before - 0.3);
    // With before at 2.0 s and a switch that took 1200 ms, the position may be at most 3.5 s.
    EXPECT_LE(after, before + sinceSwitch.elapsed() / 1000.0 + 0.3);
    EXPECT_TRUE(engine->isPlaybackIntended());
    EXPECT_EQ(engine->outputDeviceName(), QStringLiteral("velmo_b"));
    // And it plays on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->currentTime() > after + 0.5; }, 5000));
    EXPECT_EQ(recoveryFailures, 0);
}

TEST_F(EnginePulseTest, RemovingTheOnlySinkFailsTheRecoveryOnce)
{
    // The unused sink goes first, so that nothing is left to move to when the playing one is
    // removed.
    removeSink(QStringLiteral("velmo_b"));
    removeSink(QStringLiteral("velmo_a"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return recoveryFailures > 0; }, 5000));
    EXPECT_FALSE(engine->isPlaybackIntended());
    EXPECT_EQ(engine->outputStartupError(), AudioEngine::kStartFailedText);
    EXPECT_EQ(engine->outputDeviceName(), QStringLiteral("System Output"));
    EXPECT_EQ(recoveryFailures, 1);
    EXPECT_FALSE(engine->currentFile());
}

TEST_F(EnginePulseTest, ACrossfadeRampsOnItsOwnThreadToItsEnd)
{
    // Every reported path is kept, so the comparison at the end catches a second release as well
    // as a missing one.
    std::vector<QString> released;
    engine->onOutgoingReleased = [&](const QString &path) { released.push_back(path); };
    const QString current = engine->currentFile()->path;
    const QString next = test::makeMedia(QStringLiteral("tone-660-5s.flac"),
        {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=5", "-ac", "2", "-c:a", "flac"});
    engine->setCrossfadeEnabled(true);
    // Three seconds is the shortest setting the rules accept, and the 5 s file is long enough not
    // to shorten the fade.
    engine->setCrossfadeDuration(3);
    ASSERT_TRUE(engine->crossfade(next, current, 0));
    EXPECT_DOUBLE_EQ(engine->fadeLength(), 3);
    EXPECT_TRUE(engine->isCrossfading());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !engine->isCrossfading(); }, 5000));
    EXPECT_EQ(released, std::vector<QString> {current});
    EXPECT_EQ(engine->currentFile()->path, next);
    EXPECT_TRUE(engine->isPlaybackIntended());
}

// A sink that stops taking audio (the server suspended it) holds up no seek
// or volume change, the application keeps handling events, and the
// watchdog sees the stall and rebuilds the output as after a device change.
TEST_F(EnginePulseTest, AStalledSinkHoldsUpNothingAndIsRecovered)
{
    // The spy is attached before the sink is suspended, so no early signal can be missed.
    QSignalSpy changes(output.get(), &AudioOutput::configurationChanged);
    int ticks = 0;
    QTimer ticker;
    // The timer fires only while this thread handles events: over 100 ticks at 10 ms mean about a
    // second or more of a live event loop.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    pactl({QStringLiteral("suspend-sink"), QStringLiteral("velmo_a"), QStringLiteral("1")});

    const double lastSeek = dragSliders();
    EXPECT_GT(ticks, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0; }, 20000)) << "the watchdog never fired";
    EXPECT_GT(ticks, 100);

    pactl({QStringLiteral("suspend-sink"), QStringLiteral("velmo_a"), QStringLiteral("0")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return output->isRunning() && engine->currentTime() > lastSeek + 0.5; }, 20000))
        << "at " << engine->currentTime();
    // The upper bound catches a position that ran far ahead of the last seek during the stall.
    EXPECT_LT(engine->currentTime(), lastSeek + 10);
    EXPECT_TRUE(engine->isPlaybackIntended());
    EXPECT_EQ(recoveryFailures, 0);
}

TEST_F(EnginePulseTest, ARateTheSinkRefusesPlaysAtItsOwnRateWhenMatching)
{
    const QString file = test::makeMedia(QStringLiteral("sine-800k.wav"),
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=800000:duration=3", "-ac", "2", "-c:a", "pcm_s16le"});
    // Guards the premise: were this rate accepted, the fallback below would not be exercised.
    EXPECT_FALSE(output->supportsSampleRate(800000));
    engine->setMatchSampleRate(true);
    ASSERT_TRUE(engine->load(file, true, engine->beginLoad(), 0, 0)) << engine->outputStartupError().toStdString();
    EXPECT_TRUE(engine->outputStartupError().isEmpty());
    EXPECT_EQ(output->format().sampleRate, output->deviceSampleRate());
    EXPECT_TRUE(QTest::qWaitFor([this] { return engine->currentTime() > 0.5; }, 5000));
}

// The server may have left the sink at either of its rates: the file is at
// the other one.
TEST_F(EnginePulseTest, MatchingTurnedOnWhilePausedResumesAtTheFilesRate)
{
    const int deviceRate = output->deviceSampleRate();
    // A device at 48000 gets a 44100 file and any other rate gets 48000, so the two rates always
    // differ.
    const int fileRate = deviceRate == 48000 ? 44100 : 48000;
    const QString file = test::makeMedia(QStringLiteral("sine-%1-20s.flac").arg(fileRate),
        test::sineInput(20 * fileRate, fileRate) + QStringList {"-c:a", "flac"});
    ASSERT_TRUE(engine->load(file, true, engine->beginLoad(), 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->currentTime() > 0.5; }, 5000));
    // Matching is still off, so the file is converted to the device's rate.
    EXPECT_EQ(output->format().sampleRate, deviceRate);
    engine->pause();
    const double paused = engine->currentTime();

    engine->setMatchSampleRate(true);
    ASSERT_TRUE(engine->resume());
    EXPECT_EQ(output->format().sampleRate, fileRate);
    EXPECT_NEAR(engine->currentTime(), paused, 0.05);
    // The output's own format shows only the engine's side, so the server's list of streams is
    // searched too, for "44100Hz" or "48000Hz".
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")})
                .contains(QByteArray::number(fileRate) + "Hz");
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->currentTime() > paused + 0.5; }, 5000));
}
