/*
 * Checks the arithmetic behind the engine with fixed inputs, without an output or a sound server.
 * The rules for times, gains, rates and fades are called as plain functions, mostly from tables of
 * cases whose inputs are printed on failure. Many cases sit on or past a limit, or pass NaN,
 * because the rules must still return a usable number there. The equalizer is checked both for the
 * bands it selects and for the gain its filter gives, and the exception catcher for turning what a
 * block throws into an error value.
 */
#include "velmo/playback/engine_rules.h"
#include "velmo/playback/equalizer.h"
#include "velmo/playback/platform_exception_catcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>

using namespace velmo;
namespace rules = velmo::engine_rules;

TEST(EngineRules, StartTimeStaysInsideTheFile)
{
    struct Case {
        double requested, duration, expected;
    };
    const Case cases[] = {
        {0, 10, 0},
        {4.5, 10, 4.5},
        {-3, 10, 0},
        {10, 10, 9.95}, // at the end: 0.05 s before it
        {25, 10, 9.95},
        {1, 0.03, 0}, // shorter than the margin
        {std::numeric_limits<double>::quiet_NaN(), 10, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(rules::startTime(c.requested, c.duration), c.expected) << c.requested << " in " << c.duration;
}

TEST(EngineRules, SeekTimeFramesAndCounts)
{
    // Unlike a start time, a seek may land on the very end: 12 s in a 10 s file gives 10, not
    // 9.95.
    EXPECT_DOUBLE_EQ(rules::seekTime(12, 10), 10);
    EXPECT_DOUBLE_EQ(rules::seekTime(-1, 10), 0);
    EXPECT_DOUBLE_EQ(rules::seekTime(3.25, 10), 3.25);
    EXPECT_EQ(rules::frameAt(1.5, 44100), 66150);
    // This is 9.9999 frames, which must not round up to 10; yet the round trips below must not
    // lose a frame to floating-point error.
    EXPECT_EQ(rules::frameAt(0.99999, 10), 9); // truncated
    // A position read from the sample clock goes back to its own frame.
    for (const qint64 frame : {15, 23, 50021, 418961})
        EXPECT_EQ(rules::frameAt(double(frame) / 44100, 44100), frame) << frame;
    // Of 1000 frames, 600 are left after frame 400; from frame 1000 none are, and the count is
    // raised to 1.
    EXPECT_EQ(rules::framesToPlay(1000, 400), 600);
    EXPECT_EQ(rules::framesToPlay(1000, 1000), 1); // at least one frame
}

TEST(EngineRules, GainsAreClamped)
{
    // The function pointer lets both rules share one table. Loudness gain is held to 24 dB either
    // way and the preamp to 12; a NaN gain becomes 0 dB, which leaves the level as it is.
    struct Case {
        float (*rule)(float);
        float given, expected;
    };
    const Case cases[] = {
        {rules::normalizerGain, -30, -24},
        {rules::normalizerGain, 30, 24},
        {rules::normalizerGain, -6.5f, -6.5f},
        {rules::normalizerGain, std::numeric_limits<float>::quiet_NaN(), 0},
        {rules::preamp, 20, 12},
        {rules::preamp, -20, -12},
        {rules::preamp, 3, 3},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(c.rule(c.given), c.expected) << c.given;
    EXPECT_NEAR(rules::linearGain(-6.0206f), 0.5f, 1e-5);
}

TEST(EngineRules, PlayerTimeFromTheSampleClock)
{
    // 1 s into the node, scheduled from 30 s of the file.
    EXPECT_DOUBLE_EQ(rules::playerTime(44100, 0, 44100, 30, 200), 31);
    // After a hand-off the new file counts from where the old one's frames ended.
    EXPECT_DOUBLE_EQ(rules::playerTime(132300, 88200, 44100, 0, 200), 1);
    // The node's clock is still 88200 frames short of the new file's first frame, which would read
    // as -2 s.
    EXPECT_DOUBLE_EQ(rules::playerTime(0, 88200, 44100, 0, 200), 0); // not below 0
    EXPECT_DOUBLE_EQ(rules::playerTime(441000, 0, 44100, 0, 5), 5); // not past the end
}

TEST(EngineRules, FormatsDevicesAndRates)
{
    // Mono and stereo at a positive rate pass; six channels, no channels or a rate of 0 do not.
    EXPECT_TRUE(rules::isPlayable({44100, 1}));
    EXPECT_TRUE(rules::isPlayable({96000, 2}));
    EXPECT_FALSE(rules::isPlayable({48000, 6}));
    EXPECT_FALSE(rules::isPlayable({48000, 0}));
    EXPECT_FALSE(rules::isPlayable({0, 2}));
    // The file's rate is used only when matching is on and the device supports that rate;
    // otherwise the device's rate is.
    EXPECT_EQ(rules::outputSampleRate(true, 96000, 44100, true), 96000);
    EXPECT_EQ(rules::outputSampleRate(false, 96000, 44100, true), 44100);
    EXPECT_EQ(rules::outputSampleRate(true, 800000, 44100, false), 44100); // refused: converted
    EXPECT_EQ(rules::deviceName(QString()), QStringLiteral("System Output"));
    EXPECT_EQ(rules::deviceName(QStringLiteral("Speakers")), QStringLiteral("Speakers"));
}

TEST(EngineRules, CrossfadeSettingAndFadeLength)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Finite settings are held between 3 and 12 s. An infinite one is not clamped to the nearer
    // limit but replaced by 6, just as NaN is.
    struct Setting {
        double given, expected;
    };
    for (const Setting c : {Setting {6, 6}, Setting {20, 12}, Setting {2, 3}, Setting {7.5, 7.5}, Setting {nan, 6},
             Setting {infinity, 6}, Setting {-infinity, 6}})
        EXPECT_DOUBLE_EQ(rules::crossfadeSetting(c.given), c.expected) << c.given;

    struct Fade {
        double remaining, setting, next, expected;
    };
    // The shortest of the three lengths wins, and the floor of 0.5 s is applied last. That is why
    // a next file of 0.3 s still gets a fade of 0.5 s, longer than itself.
    const Fade fades[] = {
        {10, 6, 200, 6}, // the setting
        {2, 6, 200, 2}, // what is left of the outgoing file
        {0.2, 6, 200, 0.5}, // never shorter than half a second
        {-1, 6, 200, 0.5}, // past the end
        {nan, 6, 200, 0.5},
        {10, 6, 1, 1}, // never longer than the next file
        {10, 6, 0.3, 0.5}, // ... unless that is shorter than the shortest fade
        {30, 12, 200, 12},
    };
    for (const Fade &c : fades)
        EXPECT_DOUBLE_EQ(rules::fadeLength(c.remaining, c.setting, c.next), c.expected)
            << c.remaining << " left, setting " << c.setting << ", next " << c.next;
}

TEST(EngineRules, EqualPowerRamp)
{
    struct Progress {
        double elapsed, duration, expected;
    };
    // Progress is elapsed over duration, held between 0 and 1. A zero duration counts as 0.001 s,
    // which avoids dividing by zero: 0.0005 / 0.001 is 0.5.
    const Progress cases[] = {
        {0, 6, 0},
        {3, 6, 0.5},
        {7, 6, 1},
        {-0.1, 6, 0},
        {0.0005, 0, 0.5}, // no length: a thousandth of a second
        {std::numeric_limits<double>::quiet_NaN(), 6, 0},
    };
    for (const Progress &c : cases)
        EXPECT_DOUBLE_EQ(rules::fadeProgress(c.elapsed, c.duration), c.expected) << c.elapsed << " of " << c.duration;

    EXPECT_FLOAT_EQ(rules::fadeVolumes(0).incoming, 0);
    EXPECT_FLOAT_EQ(rules::fadeVolumes(0).outgoing, 1);
    EXPECT_FLOAT_EQ(rules::fadeVolumes(0.5).incoming, 0.70710677f);
    EXPECT_FLOAT_EQ(rules::fadeVolumes(0.5).outgoing, 0.70710677f);
    EXPECT_FLOAT_EQ(rules::fadeVolumes(1).incoming, 1);
    // Needs a tolerance of its own: EXPECT_FLOAT_EQ allows only a few representable steps, which
    // near 0 would reject a tiny rounding residue.
    EXPECT_NEAR(rules::fadeVolumes(1).outgoing, 0, 1e-7);
    for (double progress = 0; progress <= 1; progress += 0.05) {
        const rules::FadeVolumes volumes = rules::fadeVolumes(progress);
        // Equal power means that the squares add up to 1 throughout, as 0.5 + 0.5 does at the
        // midpoint.
        EXPECT_NEAR(volumes.incoming * volumes.incoming + volumes.outgoing * volumes.outgoing, 1, 1e-6) << progress;
    }
    // At the midpoint each file comes out at half its level.
    EXPECT_NEAR(rules::fadeVolumes(0.5).incoming * rules::kFadePreMixVolume, 0.5, 1e-7);
}

TEST(Equalizer, BandsAtOrAboveNyquistAndFlatBandsAreSkipped)
{
    EqualizerSettings settings;
    settings.enabled = true;
    settings.gainsDb.fill(12);
    struct Case {
        // A band needs a centre below half the sample rate: at 32000 the 16 kHz band sits exactly
        // on that limit and drops out, leaving 9.
        int sampleRate;
        int bands;
    };
    // 16 kHz: 8 kHz is the Nyquist frequency itself.
    for (const Case c : {Case {44100, 10}, Case {32000, 9}, Case {16000, 8}, Case {8000, 7}})
        EXPECT_EQ(equalizerProgram(settings, c.sampleRate).bandCount, c.bands) << c.sampleRate;

    settings.gainsDb = {0, 0, 0, 0, 0, 6, 0, 0, 0, 0};
    const EqualizerProgram program = equalizerProgram(settings, 44100);
    ASSERT_EQ(program.bandCount, 1);
    // The program stores the band's index, not its gain: the flat bands are left out, so index 5
    // comes first.
    EXPECT_EQ(program.bands[0], 5);
    // The raised band stays in the settings; switching off alone must be enough for a bypass.
    settings.enabled = false;
    EXPECT_TRUE(equalizerProgram(settings, 44100).bypass);
}

TEST(Equalizer, PeakingFilterGainAtItsCentre)
{
    for (double gain : {-12.0, 6.0, 12.0}) {
        const Biquad f = peakingFilter(1000, gain, 1.0, 44100);
        const double w = 2 * M_PI * 1000 / 44100;
        // Stands for a delay of one sample at the centre frequency, so the next line evaluates the
        // filter's transfer function there, with the leading denominator coefficient taken as 1.
        const std::complex<double> z = std::polar(1.0, -w);
        const auto response = (f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1 * z + f.a2 * z * z);
        EXPECT_NEAR(20 * std::log10(std::abs(response)), gain, 1e-9);
    }
}

TEST(PlatformExceptionCatcher, TurnsExceptionsIntoFailures)
{
    EXPECT_TRUE(PlatformExceptionCatcher::runBlock([] {}).ok());
    const auto reason = PlatformExceptionCatcher::runBlock([] { throw std::runtime_error("device busy"); });
    // Must stop the test here, since the next line reads an error that exists only after a
    // failure.
    ASSERT_FALSE(reason.ok());
    EXPECT_EQ(reason.error().message, QStringLiteral("device busy"));
    const auto unnamed = PlatformExceptionCatcher::runBlock([] { throw std::runtime_error(""); });
    EXPECT_EQ(unnamed.error().message, QStringLiteral("Unknown audio error"));
    // An int is no std::exception and has no what() to read, so the general text is used.
    const auto foreign = PlatformExceptionCatcher::runBlock([] { throw 42; });
    EXPECT_EQ(foreign.error().message, QStringLiteral("Unknown audio error"));
}
