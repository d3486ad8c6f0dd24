#include "velmo_mac_direct/playback/equalizer.h"

#include "velmo_mac_direct/playback/engine_rules.h"

#include <cmath>

namespace velmo {

Biquad peakingFilter(double frequency, double gainDb, double octaves, double sampleRate)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * frequency / sampleRate;
    const double sinW0 = std::sin(w0);
    const double alpha = sinW0 * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sinW0);
    const double a0 = 1.0 + alpha / a;
    return {
        (1.0 + alpha * a) / a0,
        (-2.0 * std::cos(w0)) / a0,
        (1.0 - alpha * a) / a0,
        (-2.0 * std::cos(w0)) / a0,
        (1.0 - alpha / a) / a0,
    };
}

EqualizerProgram equalizerProgram(const EqualizerSettings &settings, int sampleRate)
{
    EqualizerProgram program;
    program.bypass = !settings.enabled;
    if (program.bypass)
        return program;
    program.preamp = engine_rules::linearGain(engine_rules::preamp(settings.preampDb));
    for (int band = 0; band < int(kEqualizerFrequencies.size()); ++band) {
        const double gain = settings.gainsDb[size_t(band)];
        if (gain == 0 || !std::isfinite(gain)
            || !engine_rules::bandIsPlayable(kEqualizerFrequencies[size_t(band)], sampleRate))
            continue;
        program.bands[size_t(program.bandCount)] = band;
        program.filters[size_t(program.bandCount)]
            = peakingFilter(kEqualizerFrequencies[size_t(band)], gain, kEqualizerBandwidthOctaves, sampleRate);
        ++program.bandCount;
    }
    return program;
}

void EqualizerFilter::setProgram(const EqualizerProgram &program)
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

void EqualizerFilter::process(float *samples, qint64 frames, int channels) noexcept
{
    if (m_program.bypass)
        return;
    const float preamp = m_program.preamp;
    if (preamp != 1.0f) {
        for (qint64 i = 0; i < frames * channels; ++i)
            samples[i] *= preamp;
    }
    // Band by band over the block: each band's recursion stays in registers.
    for (int index = 0; index < m_program.bandCount; ++index) {
        const Biquad f = m_program.filters[size_t(index)];
        auto &state = m_state[size_t(m_program.bands[size_t(index)])];
        if (channels == 2) {
            double l1 = state[0][0], l2 = state[0][1], r1 = state[1][0], r2 = state[1][1];
            for (qint64 i = 0; i < frames; ++i) {
                const double l = samples[2 * i];
                const double r = samples[2 * i + 1];
                const double yl = f.b0 * l + l1;
                const double yr = f.b0 * r + r1;
                l1 = f.b1 * l - f.a1 * yl + l2;
                r1 = f.b1 * r - f.a1 * yr + r2;
                l2 = f.b2 * l - f.a2 * yl;
                r2 = f.b2 * r - f.a2 * yr;
                samples[2 * i] = float(yl);
                samples[2 * i + 1] = float(yr);
            }
            state[0] = {l1, l2};
            state[1] = {r1, r2};
        } else {
            double s1 = state[0][0], s2 = state[0][1];
            for (qint64 i = 0; i < frames; ++i) {
                const double x = samples[i];
                const double y = f.b0 * x + s1;
                s1 = f.b1 * x - f.a1 * y + s2;
                s2 = f.b2 * x - f.a2 * y;
                samples[i] = float(y);
            }
            state[0] = {s1, s2};
        }
    }
}

} // namespace velmo
