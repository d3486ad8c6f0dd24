#include "velmo/playback/equalizer.h"

#include "velmo/playback/engine_rules.h"

#include <cmath>
#include <utility>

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

namespace {

// Both channels of a frame, filtered together.
using StereoPair = double __attribute__((vector_size(16)));
using BandStates = std::array<std::array<std::array<double, 2>, 2>, 10>;

// The bands run as a cascade within each frame: the recursions of different
// bands do not wait for one another, so the processor overlaps them, where
// one band over the whole block would wait on its own recursion at every
// sample. Every band keeps its output in double precision for the next. The
// band count is fixed at compile time, so that the loop over the bands
// unrolls and the states stay in registers.
template<int Channels, int Bands>
[[gnu::always_inline]] inline void cascade(
    float *samples, qint64 frames, const EqualizerProgram &program, BandStates &state) noexcept
{
    StereoPair b0[Bands], b1[Bands], b2[Bands], a1[Bands], a2[Bands], s1[Bands], s2[Bands];
    for (int k = 0; k < Bands; ++k) {
        const Biquad &f = program.filters[size_t(k)];
        const auto &band = state[size_t(program.bands[size_t(k)])];
        b0[k] = StereoPair {f.b0, f.b0};
        b1[k] = StereoPair {f.b1, f.b1};
        b2[k] = StereoPair {f.b2, f.b2};
        a1[k] = StereoPair {f.a1, f.a1};
        a2[k] = StereoPair {f.a2, f.a2};
        s1[k] = StereoPair {band[0][0], band[1][0]};
        s2[k] = StereoPair {band[0][1], band[1][1]};
    }
    for (qint64 i = 0; i < frames; ++i) {
        float *frame = samples + i * Channels;
        StereoPair x = {frame[0], Channels == 2 ? frame[1] : 0.0};
#pragma GCC unroll 10
        for (int k = 0; k < Bands; ++k) {
            // Transposed direct form II.
            const StereoPair y = b0[k] * x + s1[k];
            s1[k] = b1[k] * x - a1[k] * y + s2[k];
            s2[k] = b2[k] * x - a2[k] * y;
            x = y;
        }
        frame[0] = float(x[0]);
        if constexpr (Channels == 2)
            frame[1] = float(x[1]);
    }
    for (int k = 0; k < Bands; ++k) {
        auto &band = state[size_t(program.bands[size_t(k)])];
        band[0] = {s1[k][0], s2[k][0]};
        band[1] = {s1[k][1], s2[k][1]};
    }
}

template<int Channels, int Bands>
void runCascade(float *samples, qint64 frames, const EqualizerProgram &program, BandStates &state) noexcept
{
    cascade<Channels, Bands>(samples, frames, program, state);
}

#if defined(__x86_64__)
// The same cascade where the processor multiplies and adds in one step: a
// quarter faster, and as close to the exact result as the other.
template<int Channels, int Bands>
[[gnu::target("avx2,fma")]] void runFusedCascade(
    float *samples, qint64 frames, const EqualizerProgram &program, BandStates &state) noexcept
{
    cascade<Channels, Bands>(samples, frames, program, state);
}

bool hasFusedMultiplyAdd()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}
#endif

using Cascade = void (*)(float *, qint64, const EqualizerProgram &, BandStates &) noexcept;

// The cascades for 1 to 10 bands.
template<int Channels, int... Counts>
constexpr std::array<Cascade, 10> cascades(bool fused, std::integer_sequence<int, Counts...>)
{
#if defined(__x86_64__)
    if (fused)
        return {&runFusedCascade<Channels, Counts + 1>...};
#endif
    return {&runCascade<Channels, Counts + 1>...};
}

template<int Channels>
void runBands(float *samples, qint64 frames, const EqualizerProgram &program, BandStates &state) noexcept
{
    static constexpr std::array<Cascade, 10> portable
        = cascades<Channels>(false, std::make_integer_sequence<int, 10>());
#if defined(__x86_64__)
    static constexpr std::array<Cascade, 10> fused = cascades<Channels>(true, std::make_integer_sequence<int, 10>());
    const std::array<Cascade, 10> &byCount = hasFusedMultiplyAdd() ? fused : portable;
#else
    const std::array<Cascade, 10> &byCount = portable;
#endif
    // Without a band that does something, nothing to do.
    if (program.bandCount >= 1 && program.bandCount <= 10)
        byCount[size_t(program.bandCount - 1)](samples, frames, program, state);
}

} // namespace

void EqualizerFilter::process(float *samples, qint64 frames, int channels) noexcept
{
    if (m_program.bypass)
        return;
    const float preamp = m_program.preamp;
    if (preamp != 1.0f) {
        for (qint64 i = 0; i < frames * channels; ++i)
            samples[i] *= preamp;
    }
    if (channels == 2)
        runBands<2>(samples, frames, m_program, m_state);
    else
        runBands<1>(samples, frames, m_program, m_state);
}

} // namespace velmo
