/*
 * Converts interleaved mono or stereo audio between two sample rates by weighting input frames
 * with a Kaiser-windowed sinc read from a table. configure comes first; after that the caller
 * pushes input while needsInput says so and pulls output in between. The read position is a frame
 * index plus a phase in whole numbers, so it gathers no rounding error however long the stream.
 */
#include "velmo_mac_direct/playback/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmo {

namespace {

// Zero crossings of the sinc on each side: about 90 dB of stop band with the
// window below.
constexpr int kZeroCrossings = 16;
constexpr int kTableSteps = 512;
constexpr double kKaiserBeta = 9.0;
// Keeps the transition band below the lower Nyquist frequency.
constexpr double kCutoff = 0.96;

// Sums the power series of the modified Bessel function of order zero. For arguments up to
// kKaiserBeta the terms have become negligible well before the loop ends.
double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

void Resampler::configure(int inputRate, int outputRate, int channels, qint64 maxPushFrames)
{
    m_inputRate = inputRate;
    m_outputRate = outputRate;
    m_channels = channels;
    if (!isActive())
        return;
    // Downsampling lowers the cutoff below the output's Nyquist frequency and
    // widens the kernel in input frames accordingly.
    m_scale = kCutoff * std::min(1.0, double(outputRate) / double(inputRate));
    // From 44100 to 48000 Hz the scale is 0.96 and the radius 17 frames; from 96000 to 48000 Hz
    // they are 0.48 and 34.
    m_radius = int(std::ceil(kZeroCrossings / m_scale));
    const int points = kZeroCrossings * kTableSteps;
    // One entry more than the loop fills stays zero, so that interpolation at the last step has a
    // neighbour to read.
    m_table.assign(size_t(points + 2), 0.0f);
    const double norm = besselI0(kKaiserBeta);
    for (int i = 0; i <= points; ++i) {
        const double x = double(i) / kTableSteps; // in zero crossings
        const double sinc = i == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double r = x / kZeroCrossings;
        const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        m_table[size_t(i)] = float(m_scale * sinc * window);
    }
    m_input.assign(size_t(maxPushFrames + 2 * m_radius + 2) * size_t(channels), 0.0f);
    reset();
}

void Resampler::reset()
{
    // Start with a radius of silence behind the first frame.
    std::fill(m_input.begin(), m_input.end(), 0.0f);
    // The first frame pushed lands exactly at m_index, so the first output is centred on it.
    m_count = m_radius;
    m_index = m_radius;
    m_phase = 0;
}

float Resampler::kernel(double distance) const noexcept
{
    // The kernel is symmetric, so one half is stored and the sign of the distance dropped.
    const double position = std::abs(distance) * m_scale * kTableSteps;
    const auto index = qint64(position);
    if (index >= qint64(m_table.size()) - 1)
        return 0.0f;
    const double fraction = position - double(index);
    return float(m_table[size_t(index)] + (m_table[size_t(index) + 1] - m_table[size_t(index)]) * fraction);
}

bool Resampler::needsInput() const noexcept
{
    // The next output reads up to and including the frame at m_index + m_radius.
    return m_index + m_radius >= m_count;
}

void Resampler::push(const float *interleaved, qint64 frames) noexcept
{
    // Drop what no future output reaches back to.
    const qint64 keepFrom = std::max<qint64>(m_index - m_radius + 1, 0);
    if (keepFrom > 0) {
        std::memmove(m_input.data(), m_input.data() + keepFrom * m_channels,
            size_t((m_count - keepFrom) * m_channels) * sizeof(float));
        m_count -= keepFrom;
        m_index -= keepFrom;
    }
    const qint64 room = qint64(m_input.size()) / m_channels - m_count;
    // Whatever exceeds the room is dropped. A push of at most maxPushFrames, made when input is
    // needed, fits whole.
    frames = std::min(frames, room);
    std::memcpy(m_input.data() + m_count * m_channels, interleaved, size_t(frames * m_channels) * sizeof(float));
    m_count += frames;
}

qint64 Resampler::pull(float *out, qint64 frames) noexcept
{
    qint64 produced = 0;
    while (produced < frames && !needsInput()) {
        const double fraction = double(m_phase) / double(m_outputRate);
        double sums[2] = {0, 0};
        for (qint64 tap = m_index - m_radius + 1; tap <= m_index + m_radius; ++tap) {
            const float weight = kernel(double(tap - m_index) - fraction);
            const float *frame = m_input.data() + tap * m_channels;
            for (int channel = 0; channel < m_channels; ++channel)
                sums[channel] += double(weight) * frame[channel];
        }
        for (int channel = 0; channel < m_channels; ++channel)
            out[produced * m_channels + channel] = float(sums[channel]);
        ++produced;
        // From 44100 to 48000 Hz the phase goes from 0 to 44100, then reaches 88200, which moves
        // the index on by one and leaves 40200.
        m_phase += m_inputRate;
        m_index += m_phase / m_outputRate;
        m_phase %= m_outputRate;
    }
    return produced;
}

} // namespace velmo
