/*
 * Turns equalizer settings into peaking filters and runs them over interleaved mono or stereo
 * samples. equalizerProgram leaves out bands that would change nothing or can't be played at the
 * sample rate, and packs the rest to the front. EqualizerFilter takes over such a program and
 * applies the preamp, then each band to the output of the one before. Filter memory is kept by
 * band number, not by packed slot, so it outlasts a change of program.
 */
#include "velmo_mac_direct/playback/equalizer.h"

#include "velmo_mac_direct/playback/engine_rules.h"

#include <cmath>

namespace velmo {

Biquad peakingFilter(double frequency, double gainDb, double octaves, double sampleRate)
{
    // This is the square root of the linear gain, because it enters both numerator and denominator
    // and so counts twice at the centre. For +6 dB it is about 1.41, and the peak gain comes to
    // about 2.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * frequency / sampleRate;
    const double sinW0 = std::sin(w0);
    // The factor w0 / sinW0 makes up for the way the digital filter narrows bandwidth towards high
    // frequencies. The frequency must lie strictly between zero and half the sample rate, since
    // the sine vanishes at both ends.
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
        // At 0 dB numerator and denominator are equal, so the filter would cost time and change
        // nothing.
        const double gain = settings.gainsDb[size_t(band)];
        if (gain == 0 || !std::isfinite(gain)
            || !engine_rules::bandIsPlayable(kEqualizerFrequencies[size_t(band)], sampleRate))
            continue;
        // Packs the used bands: with gains on bands 2 and 7 alone, the list holds 2 and 7 and the
        // count is 2.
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
    // A band that stays in use keeps its memory, so moving a slider doesn't break the sound. A
    // band coming into use starts from silence and not from samples of long ago.
    for (int index = 0; index < program.bandCount; ++index) {
        const auto band = size_t(program.bands[size_t(index)]);
        if (program.bypass || !wasActive[band])
            m_state[band] = {};
    }
    m_program = program;
}

namespace {

// Both channels of a frame, filtered together.
using StereoPair = double __attribute__((vector_size(16)));

// The bands run as a cascade within each frame: the recursions of different
// bands do not wait for one another, so the processor overlaps them, where
// one band over the whole block would wait on its own recursion at every
// sample. Every band keeps its output in double precision for the next.
template<int Channels>
void runCascade(float *samples, qint64 frames, const EqualizerProgram &program,
    std::array<std::array<std::array<double, 2>, 2>, 10> &state) noexcept
{
    const int count = program.bandCount;
    std::array<StereoPair, 10> b0, b1, b2, a1, a2, s1, s2;
    for (int index = 0; index < count; ++index) {
        const Biquad &f = program.filters[size_t(index)];
        // Memory is ordered by band, channel and delay; each pair gathers the same delay value of
        // both channels. Mono leaves the second lane at zero input.
        const auto &band = state[size_t(program.bands[size_t(index)])];
        b0[size_t(index)] = StereoPair {f.b0, f.b0};
        b1[size_t(index)] = StereoPair {f.b1, f.b1};
        b2[size_t(index)] = StereoPair {f.b2, f.b2};
        a1[size_t(index)] = StereoPair {f.a1, f.a1};
        a2[size_t(index)] = StereoPair {f.a2, f.a2};
        s1[size_t(index)] = StereoPair {band[0][0], band[1][0]};
        s2[size_t(index)] = StereoPair {band[0][1], band[1][1]};
    }
    for (qint64 i = 0; i < frames; ++i) {
        float *frame = samples + i * Channels;
        StereoPair x = {frame[0], Channels == 2 ? frame[1] : 0.0};
        for (int k = 0; k < count; ++k) {
            // Transposed direct form II.
            const StereoPair y = b0[size_t(k)] * x + s1[size_t(k)];
            // Uses the previous s2, so it has to be updated before s2 is.
            s1[size_t(k)] = b1[size_t(k)] * x - a1[size_t(k)] * y + s2[size_t(k)];
            s2[size_t(k)] = b2[size_t(k)] * x - a2[size_t(k)] * y;
            x = y;
        }
        frame[0] = float(x[0]);
        if constexpr (Channels == 2)
            frame[1] = float(x[1]);
    }
    for (int index = 0; index < count; ++index) {
        auto &band = state[size_t(program.bands[size_t(index)])];
        band[0] = {s1[size_t(index)][0], s2[size_t(index)][0]};
        band[1] = {s1[size_t(index)][1], s2[size_t(index)][1]};
    }
}

} // namespace

// Expects one or two channels, as the cascade handles mono and stereo only.
void EqualizerFilter::process(float *samples, qint64 frames, int channels) noexcept
{
    if (m_program.bypass)
        return;
    const float preamp = m_program.preamp;
    if (preamp != 1.0f) {
        for (qint64 i = 0; i < frames * channels; ++i)
            samples[i] *= preamp;
    }
    if (m_program.bandCount == 0)
        return;
    if (channels == 2)
        runCascade<2>(samples, frames, m_program, m_state);
    else
        runCascade<1>(samples, frames, m_program, m_state);
}

} // namespace velmo
