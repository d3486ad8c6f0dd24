/*
 * Plays a tone through the default sink of a test sound server, then switches the default from
 * velmo_a to velmo_b. The source's frame counter shows that audio is being pulled, and the server
 * is asked which sink carries the stream.
 */
#include "platform/audio/sink_audio_output.h"

#include "tests/support/pulse_server.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>

using namespace velmo;

namespace {

// Both channels get the same sample, so the output must be opened in stereo. The counter is atomic
// because the test reads it while rendering goes on.
struct ToneSource : AudioRenderSource {
    void render(float *out, qint64 frames) noexcept override
    {
        for (qint64 i = 0; i < frames; ++i) {
            const float sample = 0.1f * float(std::sin(2 * M_PI * 440 * double(next + i) / 48000));
            out[2 * i] = out[2 * i + 1] = sample;
        }
        next += frames;
    }
    std::atomic<qint64> next {0};
};

class SinkAudioOutputTest : public test::PulseServerTest { };

} // namespace

TEST_F(SinkAudioOutputTest, PlaysOnTheDefaultSinkAndStopsWhenTheDefaultChanges)
{
    SinkAudioOutput output;
    ToneSource source;
    QSignalSpy changes(&output, &AudioOutput::configurationChanged);
    EXPECT_EQ(output.deviceName(), QStringLiteral("velmo_a"));
    EXPECT_GT(output.deviceSampleRate(), 0);

    ASSERT_TRUE(output.start({48000, 2}, &source).ok());
    EXPECT_TRUE(output.isRunning());
    EXPECT_EQ(output.format(), (AudioOutputFormat {48000, 2}));
    // Half a second of audio, 24000 frames, must be pulled within five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.next.load() > 48000 / 2; }, 5000));
    EXPECT_EQ(sinkOfOurStream(), QStringLiteral("velmo_a"));

    pactl({QStringLiteral("set-default-sink"), QStringLiteral("velmo_b")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0; }, 5000));
    EXPECT_FALSE(output.isRunning());
    EXPECT_EQ(output.deviceName(), QStringLiteral("velmo_b"));

    // Opened again, it plays on the new default.
    ASSERT_TRUE(output.start({44100, 2}, &source).ok());
    // The counter is not reset by a restart, so progress is measured from here.
    const qint64 before = source.next.load();
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.next.load() > before + 44100 / 2; }, 5000));
    EXPECT_EQ(sinkOfOurStream(), QStringLiteral("velmo_b"));
    // Starting again on the new default must not report another change.
    EXPECT_EQ(changes.count(), 1);
    output.stop();
    EXPECT_TRUE(QTest::qWaitFor([] { return sinkOfOurStream().isEmpty(); }, 5000));
}
