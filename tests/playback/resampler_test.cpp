#include "velmo/playback/resampler.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;

namespace {

struct Conversion {
    int from, to;
    double frequency;
    bool passes; // below both Nyquist frequencies: kept; else removed
};

// Converts 1 s of a stereo sine through the converter in the render graph's
// block sizes.
std::vector<float> convert(const Conversion &c)
{
    Resampler resampler;
    resampler.configure(c.from, c.to, 2, 256);
    std::vector<float> out(size_t(c.to) * 2);
    std::vector<float> block(512);
    qint64 produced = 0, fed = 0;
    while (produced < c.to) {
        if (resampler.needsInput()) {
            for (int i = 0; i < 256; ++i)
                block[2 * i] = block[2 * i + 1] = float(std::sin(2 * M_PI * c.frequency * double(fed + i) / c.from));
            resampler.push(block.data(), 256);
            fed += 256;
        }
        produced += resampler.pull(out.data() + produced * 2, c.to - produced);
    }
    return out;
}

} // namespace

TEST(Resampler, KeepsWhatFitsAndRemovesWhatWouldAlias)
{
    const Conversion cases[] = {
        {48000, 44100, 1000, true},
        {48000, 44100, 18000, true},
        {44100, 48000, 15000, true},
        {16000, 44100, 3000, true},
        {44100, 96000, 440, true},
        {48000, 44100, 23000, false}, // above the output's Nyquist frequency
        {96000, 44100, 30000, false},
    };
    for (const Conversion &c : cases) {
        const std::vector<float> out = convert(c);
        double error = 0, power = 0;
        // Past the start-up, every output instant lies on the input's time line.
        for (qint64 n = 1000; n < c.to; ++n) {
            const double ideal = std::sin(2 * M_PI * c.frequency * double(n) / c.to);
            error = std::max(error, std::abs(out[size_t(n) * 2] - ideal));
            power += double(out[size_t(n) * 2]) * out[size_t(n) * 2];
            ASSERT_EQ(out[size_t(n) * 2], out[size_t(n) * 2 + 1]);
        }
        const double levelDb = 10 * std::log10(power / double(c.to - 1000) * 2); // 0 dB: full-scale sine
        if (c.passes) {
            EXPECT_LT(error, 1e-3) << c.from << " → " << c.to << " at " << c.frequency;
            EXPECT_NEAR(levelDb, 0, 0.05) << c.from << " → " << c.to << " at " << c.frequency;
        } else {
            EXPECT_LT(levelDb, -60) << c.from << " → " << c.to << " at " << c.frequency;
        }
    }
}
