/*
 * Checks an audio output whose clock moves only when the test renders, so timer times can be
 * compared as exact frame numbers. The output pulls samples from the source and passes them to
 * onRendered, while timers and queue steps fire at their frames in between. Two of the tests run
 * at 1000 Hz, where one frame is one millisecond.
 */
#include "platform/audio/offline_audio_output.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Writes each frame's running number, and counts the hand-overs.
struct CountingSource : AudioRenderSource {
    // One float is written per frame, so this source suits mono rendering only. The counter
    // carries on between calls, which makes a lost or repeated frame visible in the samples.
    void render(float *out, qint64 frames) noexcept override
    {
        for (qint64 i = 0; i < frames; ++i)
            out[i] = float(next++);
    }
    void waitUntilReady(qint64) override { ++waits; }
    void deliverRenderEvents() override { ++deliveries; }
    qint64 next = 0;
    int waits = 0;
    int deliveries = 0;
};

} // namespace

TEST(OfflineAudioOutput, RendersOnDemandAndFiresTimersAtTheirFrame)
{
    OfflineAudioOutput output(1000);
    CountingSource source;
    std::vector<float> rendered;
    output.onRendered = [&](const float *samples, qint64 frames, AudioOutputFormat format) {
        EXPECT_EQ(format, (AudioOutputFormat {1000, 1}));
        rendered.insert(rendered.end(), samples, samples + frames);
    };
    ASSERT_TRUE(output.start({1000, 1}, &source).ok());

    std::vector<std::pair<const char *, qint64>> fired;
    // 0.0105 s is frame 10.5 at 1000 Hz; the timer fires at 11, the first whole frame that is not
    // too early.
    auto once = output.clock().schedule(0.0105, [&] { fired.push_back({"once", output.renderedFrames()}); });
    auto ticks = output.clock().schedule(
        0.02,
        [&] {
            fired.push_back({"tick", output.renderedFrames()});
        },
        0.02);
    auto cancelled = output.clock().schedule(0.005, [&] { fired.push_back({"cancelled", 0}); });
    // Dropping the handle cancels the timer before its frame 5 is reached, so it is absent from
    // the expected list.
    cancelled.reset();

    output.render(50);
    // The ticks at 20 and 40 fall within the first 50 frames; the reset comes before the one due
    // at 60.
    ticks.reset();
    output.render(50);

    const std::vector<std::pair<const char *, qint64>> expected = {{"once", 11}, {"tick", 20}, {"tick", 40}};
    EXPECT_EQ(fired, expected);
    ASSERT_EQ(rendered.size(), 100u);
    for (size_t i = 0; i < rendered.size(); ++i)
        ASSERT_EQ(rendered[i], float(i)); // nothing lost or repeated across the splits
    // Each wait for the source is matched by one delivery of its events.
    EXPECT_EQ(source.waits, source.deliveries);
    EXPECT_NEAR(output.clock().now(), 0.1, 1e-12);
}

TEST(OfflineAudioOutput, TimePassesWhileStoppedAndDeviceChangesAreReported)
{
    OfflineAudioOutput output(48000);
    CountingSource source;
    QSignalSpy changes(&output, &AudioOutput::configurationChanged);
    bool fired = false;
    auto timer = output.clock().schedule(0.150, [&] { fired = true; });
    // Nothing has been started, yet the clock advances: 0.149 s is 7152 frames at 48000 Hz, just
    // short of the timer's 7200. Rendered frames still count 0.
    output.renderSeconds(0.149);
    EXPECT_FALSE(fired);
    output.renderSeconds(0.001);
    EXPECT_TRUE(fired);
    EXPECT_EQ(output.renderedFrames(), 0);

    ASSERT_TRUE(output.start({48000, 2}, &source).ok());
    output.changeDevice(96000, QStringLiteral("Interface"));
    EXPECT_EQ(changes.count(), 1);
    // A device change stops the output, and it has to be started again, here with the new rate.
    EXPECT_FALSE(output.isRunning());
    EXPECT_EQ(output.deviceSampleRate(), 96000);
    EXPECT_EQ(output.deviceName(), QStringLiteral("Interface"));

    ASSERT_TRUE(output.start({96000, 2}, &source).ok());
    output.setDeviceAvailable(false);
    // Losing the device is reported through the same signal, bringing the count to 2.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(output.start({96000, 2}, &source).ok());
    EXPECT_EQ(output.deviceName(), QString());
    EXPECT_EQ(output.deviceSampleRate(), 0);
}

TEST(OfflineAudioOutput, QueuesAndPostedWorkRunOnTheVirtualClock)
{
    OfflineAudioOutput output(1000);
    CountingSource source;
    ASSERT_TRUE(output.start({1000, 1}, &source).ok());
    std::vector<std::pair<std::string, qint64>> ran;
    const auto note = [&](const char *what) { ran.push_back({what, output.renderedFrames()}); };

    // A queue's timer started with no delay fires before the next frame.
    std::unique_ptr<AudioSerialQueue> queue = output.clock().makeSerialQueue(QStringLiteral("test"));
    std::unique_ptr<AudioClockTimer> steps;
    queue->sync([&] {
        steps = queue->schedule(
            0,
            [&] {
                note("step");
                // The third step is the one at frame 20. The work it posts is expected at frame 20
                // too, since posted work is delivered at once by default.
                if (ran.size() == 3)
                    output.clock().post([&] { note("posted"); });
            },
            0.01);
    });
    output.render(25);
    // Reset after 25 frames, the timer never reaches its next step at 30.
    queue->sync([&] { steps.reset(); });
    output.render(25);
    const std::vector<std::pair<std::string, qint64>> expected
        = {{"step", 0}, {"step", 10}, {"step", 20}, {"posted", 20}};
    EXPECT_EQ(ran, expected);

    // Delivered late, posted work waits for the event loop.
    ran.clear();
    output.setDeliversAtOnce(false);
    output.clock().post([&] { note("late"); });
    output.render(10);
    EXPECT_TRUE(ran.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 1u);
}
