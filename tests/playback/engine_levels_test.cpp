#include "tests/playback/offline_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace velmo;
using velmo::test::OfflineRig;

namespace {

constexpr qint64 kToneFrames = 44100; // 1 s
// Measured after the filters have settled and before the file ends.
constexpr size_t kFrom = 8820;
constexpr size_t kTo = 39690;

struct LevelCase {
    const char *name;
    bool equalizerOn;
    float band1k; // dB
    float preamp; // dB
    float loudnessGain; // dB
    float volume;
    double expectedDb; // against the file played flat
};

void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << c.name;
}

class EngineLevels : public ::testing::TestWithParam<LevelCase> { };

// Renders the 1 kHz tone through the graph and returns channel 0.
std::vector<float> renderTone(const LevelCase &c)
{
    OfflineRig rig;
    std::array<float, 10> gains {};
    gains[5] = c.band1k;
    rig.engine.setEqualizer(gains, c.equalizerOn, c.preamp);
    rig.engine.setVolume(c.volume);
    EXPECT_TRUE(rig.play(test::makeTone(1000, kToneFrames), c.loudnessGain));
    rig.output.render(kToneFrames);
    return rig.rendered;
}

} // namespace

TEST_P(EngineLevels, ComesOutAtTheExpectedLevel)
{
    const LevelCase c = GetParam();
    const std::vector<float> flat = renderTone({"flat", false, 0, 0, 0, 1, 0});
    const std::vector<float> shaped = renderTone(c);
    EXPECT_NEAR(test::rmsDb(shaped, kFrom, kTo) - test::rmsDb(flat, kFrom, kTo), c.expectedDb, 0.5);
    // Both channels carry the same.
    EXPECT_FLOAT_EQ(shaped[kFrom * 2], shaped[kFrom * 2 + 1]);
}

INSTANTIATE_TEST_SUITE_P(Graph, EngineLevels,
    ::testing::Values(LevelCase {"Band1kPlus12", true, 12, 0, 0, 1, 12},
        LevelCase {"EqualizerOffIgnoresBandAndPreamp", false, 12, 12, 0, 1, 0},
        LevelCase {"PreampPlus20BehavesAsPlus12", true, 0, 20, 0, 1, 12},
        LevelCase {"LoudnessMinus30BehavesAsMinus24", false, 0, 0, -30, 1, -24},
        LevelCase {"HalfVolumeIsMinus6", false, 0, 0, 0, 0.5f, -6.02}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EngineRender, LowRateFileWithEveryBandRaisedStaysFinite)
{
    // 16 kHz: the 8 and 16 kHz bands sit at and above its Nyquist frequency.
    OfflineRig rig;
    std::array<float, 10> gains;
    gains.fill(12);
    rig.engine.setEqualizer(gains, true, 12);
    ASSERT_TRUE(rig.play(test::makeTone(5000, 32000, 16000)));
    rig.output.render(88200); // the 2 s file at 44.1 kHz
    EXPECT_EQ(rig.lastFormat.sampleRate, 44100);
    double peak = 0;
    for (float sample : rig.rendered) {
        ASSERT_TRUE(std::isfinite(sample));
        peak = std::max(peak, double(std::abs(sample)));
    }
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(peak, 20);
}

TEST(EngineRender, AnEqualizerChangeJustBeforeAFileOfAnotherRateFitsThatRate)
{
    // The change reaches the graph before it renders again; the file that
    // follows at once must still be filtered for its own rate.
    std::array<float, 10> boost {};
    boost[5] = 12;
    const QString tone22k = test::makeTone(1000, 44100, 22050);
    OfflineRig rig;
    ASSERT_TRUE(rig.play(test::makeTone(1000, kToneFrames)));
    rig.output.render(4410);
    rig.engine.setEqualizer(boost, true, 0);
    ASSERT_TRUE(rig.play(tone22k));
    const size_t from = rig.frames();
    rig.output.render(kToneFrames);

    OfflineRig flat;
    ASSERT_TRUE(flat.play(tone22k));
    flat.output.render(kToneFrames);
    EXPECT_NEAR(test::rmsDb(rig.rendered, from + kFrom, from + kTo) - test::rmsDb(flat.rendered, kFrom, kTo), 12, 0.5);
}

TEST(EngineRender, MonoPlaysOnBothChannelsAndBlockSizesChangeNothing)
{
    // What comes out must not depend on how the output splits its pulls, or
    // an offline render would not be what a real-time run plays.
    const QString mono = test::makeTone(440, 22050, 22050, 1); // converted to 44.1 kHz
    std::vector<float> first;
    for (const qint64 block : {qint64(44100), qint64(997)}) {
        OfflineRig rig;
        std::array<float, 10> gains {6, 0, 0, 0, 0, 0, 0, 0, 0, -6}; // far from 440 Hz
        rig.engine.setEqualizer(gains, true, 0);
        ASSERT_TRUE(rig.play(mono));
        for (qint64 done = 0; done < 44100; done += block)
            rig.output.render(std::min(block, 44100 - done));
        for (size_t frame = 0; frame < rig.frames(); ++frame)
            ASSERT_EQ(rig.rendered[frame * 2], rig.rendered[frame * 2 + 1]);
        // The 440 Hz tone keeps its level through the rate conversion.
        EXPECT_NEAR(test::rmsDb(rig.rendered, 4410, 39690), 20 * std::log10(0.125 / std::sqrt(2.0)), 0.3);
        if (first.empty())
            first = rig.rendered;
        else
            EXPECT_EQ(rig.rendered, first);
    }
}

TEST(EngineRender, SettingsChangedWhilePlayingTakeEffectAtOnce)
{
    OfflineRig rig;
    ASSERT_TRUE(rig.play(test::makeTone(1000, 4 * 44100)));
    const double flatDb = 20 * std::log10(0.125 / std::sqrt(2.0));
    std::array<float, 10> boost {};
    boost[5] = 12;
    struct Step {
        std::function<void(AudioEngine &)> change;
        double expectedDb; // against the flat tone
    };
    const Step steps[] = {
        {[](AudioEngine &) {}, 0},
        {[&](AudioEngine &engine) { engine.setEqualizer(boost, true, 0); }, 12},
        {[&](AudioEngine &engine) { engine.setEqualizer(boost, true, -6); }, 6},
        {[&](AudioEngine &engine) { engine.setVolume(0.5f); }, 6 - 6.02},
        {[&](AudioEngine &engine) { engine.setEqualizer(boost, false, -6); }, -6.02},
    };
    for (const Step &step : steps) {
        step.change(rig.engine);
        const size_t from = rig.frames();
        rig.output.render(22050);
        // Skip the filters' settling.
        EXPECT_NEAR(test::rmsDb(rig.rendered, from + 4410, rig.frames()) - flatDb, step.expectedDb, 0.5);
    }
}
