#include "velmo/playback/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace velmo {

namespace {

// Zero crossings of the sinc on each side: a transition band of under a tenth
// of the cutoff, so with the cutoff below it is over before the lower Nyquist
// frequency and nothing folds back.
constexpr int kZeroCrossings = 32;
constexpr int kTableSteps = 512;
// About 90 dB of stop band.
constexpr double kKaiserBeta = 9.0;
// Flat to about 19.5 kHz at 44.1 kHz.
constexpr double kCutoff = 0.92;
// Beyond this many phases the weights are interpolated from the kernel table
// for each output frame instead of kept per phase.
constexpr qint64 kMaxBankPhases = 4096;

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
    m_radius = int(std::ceil(kZeroCrossings / m_scale));
    const int points = kZeroCrossings * kTableSteps;
    m_table.assign(size_t(points + 2), 0.0f);
    const double norm = besselI0(kKaiserBeta);
    for (int i = 0; i <= points; ++i) {
        const double x = double(i) / kTableSteps; // in zero crossings
        const double sinc = i == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double r = x / kZeroCrossings;
        const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        m_table[size_t(i)] = float(m_scale * sinc * window);
    }
    const qint64 divisor = std::gcd(qint64(inputRate), qint64(outputRate));
    m_step = inputRate / divisor;
    m_phases = outputRate / divisor;
    m_bank.clear();
    if (m_phases <= kMaxBankPhases) {
        const int taps = 2 * m_radius;
        m_bank.assign(size_t(m_phases * taps), 0.0f);
        for (qint64 phase = 0; phase < m_phases; ++phase) {
            float *weights = m_bank.data() + phase * taps;
            const double fraction = double(phase) / double(m_phases);
            double sum = 0;
            for (int tap = 0; tap < taps; ++tap) {
                weights[tap] = kernel(double(tap - m_radius + 1) - fraction);
                sum += weights[tap];
            }
            // Every phase passes a constant unchanged.
            for (int tap = 0; tap < taps; ++tap)
                weights[tap] = float(weights[tap] / sum);
        }
    }
    m_input.assign(size_t(maxPushFrames + 2 * m_radius + 2) * size_t(channels), 0.0f);
    reset();
}

void Resampler::reset()
{
    // Start with a radius of silence behind the first frame.
    std::fill(m_input.begin(), m_input.end(), 0.0f);
    m_count = m_radius;
    m_index = m_radius;
    m_phase = 0;
}

float Resampler::kernel(double distance) const noexcept
{
    const double position = std::abs(distance) * m_scale * kTableSteps;
    const auto index = qint64(position);
    if (index >= qint64(m_table.size()) - 1)
        return 0.0f;
    const double fraction = position - double(index);
    return float(m_table[size_t(index)] + (m_table[size_t(index) + 1] - m_table[size_t(index)]) * fraction);
}

bool Resampler::needsInput() const noexcept
{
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
    frames = std::min(frames, room);
    std::memcpy(m_input.data() + m_count * m_channels, interleaved, size_t(frames * m_channels) * sizeof(float));
    m_count += frames;
}

qint64 Resampler::pull(float *out, qint64 frames) noexcept
{
    const int taps = 2 * m_radius;
    qint64 produced = 0;
    while (produced < frames && !needsInput()) {
        const float *first = m_input.data() + (m_index - m_radius + 1) * m_channels;
        float *frame = out + produced * m_channels;
        if (!m_bank.empty() && m_channels == 2) {
            const float *weights = m_bank.data() + m_phase * taps;
            float left = 0, right = 0;
            for (int tap = 0; tap < taps; ++tap) {
                left += weights[tap] * first[2 * tap];
                right += weights[tap] * first[2 * tap + 1];
            }
            frame[0] = left;
            frame[1] = right;
        } else {
            const double fraction = double(m_phase) / double(m_phases);
            double sums[2] = {0, 0};
            for (int tap = 0; tap < taps; ++tap) {
                const float weight = m_bank.empty() ? kernel(double(tap - m_radius + 1) - fraction)
                                                    : m_bank[size_t(m_phase * taps + tap)];
                for (int channel = 0; channel < m_channels; ++channel)
                    sums[channel] += double(weight) * first[tap * m_channels + channel];
            }
            for (int channel = 0; channel < m_channels; ++channel)
                frame[channel] = float(sums[channel]);
        }
        ++produced;
        m_phase += m_step;
        m_index += m_phase / m_phases;
        m_phase %= m_phases;
    }
    return produced;
}

} // namespace velmo
