#include "velmo/playback/equalizer.h"
#include "velmo/playback/mac_eq_preset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmo;

namespace {

// The filter as it ran before its bands were cascaded within each frame: one
// band at a time over the whole block, every band's output rounded to float.
class ReferenceEqualizer {
public:
    void setProgram(const EqualizerProgram &program)
    {
        std::array<bool, 10> wasActive {};
        if (!m_program.bypass) {
            for (int index = 0; index < m_program.bandCount; ++index)
                wasActive[size_t(m_program.bands[size_t(index)])] = true;
        }
        for (int index = 0; index < program.bandCount; ++index) {
            const auto band = size_t(program.bands[size_t(index)]);
            if (program.bypass || !wasActive[band])
                m_state[band] = {};
        }
        m_program = program;
    }

    void process(float *samples, qint64 frames, int channels)
    {
        if (m_program.bypass)
            return;
        if (m_program.preamp != 1.0f) {
            for (qint64 i = 0; i < frames * channels; ++i)
                samples[i] *= m_program.preamp;
        }
        for (int index = 0; index < m_program.bandCount; ++index) {
            const Biquad f = m_program.filters[size_t(index)];
            auto &state = m_state[size_t(m_program.bands[size_t(index)])];
            for (int channel = 0; channel < channels; ++channel) {
                double s1 = state[size_t(channel)][0], s2 = state[size_t(channel)][1];
                for (qint64 i = 0; i < frames; ++i) {
                    float &sample = samples[i * channels + channel];
                    const double x = sample;
                    const double y = f.b0 * x + s1;
                    s1 = f.b1 * x - f.a1 * y + s2;
                    s2 = f.b2 * x - f.a2 * y;
                    sample = float(y);
                }
                state[size_t(channel)] = {s1, s2};
            }
        }
    }

private:
    EqualizerProgram m_program;
    std::array<std::array<std::array<double, 2>, 2>, 10> m_state {};
};

// A logarithmic sweep from 20 Hz to 20 kHz near full scale; the second
// channel sweeps downwards, so that the two differ.
std::vector<float> sweptSine(int sampleRate, double seconds, int channels)
{
    const qint64 frames = qint64(seconds * sampleRate);
    const double ratio = std::log(1000.0);
    std::vector<float> samples(size_t(frames * channels));
    for (qint64 i = 0; i < frames; ++i) {
        for (int channel = 0; channel < channels; ++channel) {
            const double t = double(channel == 0 ? i : frames - 1 - i) / sampleRate;
            const double phase = 2 * M_PI * 20 * seconds / ratio * (std::exp(t / seconds * ratio) - 1);
            samples[size_t(i * channels + channel)] = float(0.9 * std::sin(phase));
        }
    }
    return samples;
}

EqualizerSettings settingsOf(const QList<float> &gains, float preampDb)
{
    EqualizerSettings settings;
    settings.enabled = true;
    settings.preampDb = preampDb;
    std::copy(gains.cbegin(), gains.cend(), settings.gainsDb.begin());
    return settings;
}

} // namespace

// Every preset (and the gains of the render benchmark), mono and stereo, at
// two rates, in blocks of changing sizes, with a change of preset halfway
// (each band's state carried over or started anew): the output stays within
// 1e-6 of the band-by-band filter's. It differs at all only because the
// cascade hands each band's output on in double precision and, where the
// processor has them, multiplies and adds in one rounding.
TEST(Equalizer, CascadeMatchesTheBandByBandFilterForEveryPreset)
{
    QList<EqualizerSettings> programs;
    for (const MacEQPreset &preset : MacEQPreset::builtInPresets())
        programs.append(settingsOf(preset.gains, 0));
    programs.append(settingsOf({3, 2, 1, 0, 0, 0, 1, 2, 3, 4}, 0));

    for (const int sampleRate : {44100, 96000}) {
        for (const int channels : {1, 2}) {
            const std::vector<float> input = sweptSine(sampleRate, 2.0, channels);
            const qint64 frames = qint64(input.size()) / channels;
            for (qsizetype first = 0; first < programs.size(); ++first) {
                const EqualizerSettings &after = programs[(first + 1) % programs.size()];
                EqualizerFilter filter;
                ReferenceEqualizer reference;
                filter.setProgram(equalizerProgram(programs[first], sampleRate));
                reference.setProgram(equalizerProgram(programs[first], sampleRate));
                std::vector<float> output = input;
                std::vector<float> expected = input;
                qint64 done = 0;
                bool changed = false;
                for (qint64 block = 1; done < frames; block = block * 7 % 2039 + 1) {
                    if (!changed && done >= frames / 2) {
                        filter.setProgram(equalizerProgram(after, sampleRate));
                        reference.setProgram(equalizerProgram(after, sampleRate));
                        changed = true;
                    }
                    const qint64 count = std::min(block, frames - done);
                    filter.process(output.data() + done * channels, count, channels);
                    reference.process(expected.data() + done * channels, count, channels);
                    done += count;
                }
                double largest = 0;
                for (size_t i = 0; i < output.size(); ++i)
                    largest = std::max(largest, double(std::fabs(output[i] - expected[i])));
                EXPECT_LE(largest, 1e-6) << "program " << first << ", " << sampleRate << " Hz, " << channels
                                         << " channels";
            }
        }
    }
}
