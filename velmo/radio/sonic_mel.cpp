/*
 * Turns samples into band energies on a logarithmic scale. The constructor prepares the window,
 * the filterbank, the range of non-zero weights of each band and the tables of the FFT; after that
 * the methods only read them. For one frame after another, melSpectrogram() takes the power
 * spectrum, sums it under each band's weights, rounds the energy and takes its logarithm. The
 * values are stored band by band, with the frames of a band side by side.
 */
#include "velmo/radio/sonic_mel.h"

#include <cmath>
#include <numbers>

namespace velmo {

namespace {

constexpr int kBands = LogMelSpectrogram::kBands;
constexpr int kCancelEvery = 64;

// The Slaney mel scale back to hertz.
double melToHz(double mel)
{
    // The linear part ends at 15 mels, which is 1000 Hz; above it, 27 more mels multiply the
    // frequency by 6.4.
    constexpr double kLinearEnd = 1000.0 / (200.0 / 3.0);
    const double logStep = std::log(6.4) / 27.0;
    return mel < kLinearEnd ? mel * (200.0 / 3.0) : 1000.0 * std::exp((mel - kLinearEnd) * logStep);
}

} // namespace

SonicMel::SonicMel()
{
    for (int h = 0; h < kFftSize; ++h)
        m_window[size_t(h)] = float(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * h / kFftSize)));

    std::array<double, kBands + 2> hz {};
    // These 98 edges are evenly spaced in mels from 0 to 8000 Hz. Band j rises from edge j to edge
    // j + 1 and falls back to zero at edge j + 2.
    for (int i = 0; i < kBands + 2; ++i)
        hz[size_t(i)] = melToHz(i * 45.245640471924965 / (kBands + 1));
    m_filterbank.assign(size_t(kBands) * kBins, 0.0);
    for (int j = 0; j < kBands; ++j) {
        const double lower = hz[size_t(j + 1)] - hz[size_t(j)], upper = hz[size_t(j + 2)] - hz[size_t(j + 1)];
        const double norm = 2.0 / (hz[size_t(j + 2)] - hz[size_t(j)]);
        // With the end bin still 0 this is an empty range, so a band without a non-zero weight
        // gives energy 0.
        m_firstBin[size_t(j)] = kBins;
        for (int k = 0; k < kBins; ++k) {
            // Bin k lies at k * 31.25 Hz, so bin 256 is at 8000 Hz.
            const double f = k * 8000.0 / 256.0;
            double weight
                = std::max(0.0, std::min((f - hz[size_t(j)]) / lower, (hz[size_t(j + 2)] - f) / upper)) * norm;
            if (std::isnan(weight))
                weight = 0;
            m_filterbank[size_t(j) * kBins + size_t(k)] = weight;
            if (weight != 0) {
                m_firstBin[size_t(j)] = std::min(m_firstBin[size_t(j)], k);
                m_endBin[size_t(j)] = k + 1;
            }
        }
    }

    for (int k = 0; k < kFftSize / 2; ++k)
        m_twiddles[size_t(k)] = std::polar(1.0, -2.0 * std::numbers::pi * k / kFftSize);
    for (int i = 0; i < kFftSize; ++i) {
        int r = 0;
        // Reverses the nine bits of an index below 512: 1 becomes 256 and 3 becomes 384.
        for (int bit = 0; bit < 9; ++bit)
            r |= ((i >> bit) & 1) << (8 - bit);
        m_reversed[size_t(i)] = r;
    }
}

// Iterative radix-2 decimation in time.
void SonicMel::fft(std::array<std::complex<float>, kFftSize> &data) const
{
    // The comparison makes each pair swap once; without it the second visit would undo the first.
    for (int i = 0; i < kFftSize; ++i)
        if (i < m_reversed[size_t(i)])
            std::swap(data[size_t(i)], data[size_t(m_reversed[size_t(i)])]);
    for (int size = 2; size <= kFftSize; size *= 2) {
        const int half = size / 2, step = kFftSize / size;
        for (int start = 0; start < kFftSize; start += size)
            for (int k = 0; k < half; ++k) {
                // The table is laid out for the full size, so smaller sizes stride through it: at
                // size 8 the step is 64.
                const std::complex<float> odd = data[size_t(start + k + half)] * m_twiddles[size_t(k * step)];
                data[size_t(start + k + half)] = data[size_t(start + k)] - odd;
                data[size_t(start + k)] += odd;
            }
    }
}

std::array<float, SonicMel::kBins> SonicMel::powerSpectrum(std::span<const float> samples, int frame) const
{
    // The samples sit between 256 zeros on each side.
    std::array<std::complex<float>, kFftSize> data {};
    // Frame 0 starts at sample −256 and so is centred on sample 0. Positions outside the samples
    // keep their zero.
    const qint64 first = qint64(frame) * kHop - kHop;
    for (int h = 0; h < kFftSize; ++h) {
        const qint64 at = first + h;
        if (at >= 0 && at < qint64(samples.size()))
            data[size_t(h)] = samples[size_t(at)] * m_window[size_t(h)];
    }
    fft(data);
    std::array<float, kBins> power {};
    for (int k = 0; k < kBins; ++k)
        power[size_t(k)] = std::norm(data[size_t(k)]);
    return power;
}

double SonicMel::roundToHalf(double value)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    const double magnitude = std::abs(value);
    double rounded;
    // Below 2^-14 half precision has a fixed spacing of 2^-24.
    if (magnitude < std::ldexp(1.0, -14)) {
        rounded = std::nearbyint(std::ldexp(magnitude, 24)) * std::ldexp(1.0, -24);
    } else {
        int exponent = 0;
        std::frexp(magnitude, &exponent); // magnitude = m · 2^exponent, m in [0.5, 1)
        // Eleven significant bits remain: for 1.0 the exponent is 1 and the spacing is 2^-10.
        const double ulp = std::ldexp(1.0, exponent - 11);
        rounded = std::nearbyint(magnitude / ulp) * ulp;
    }
    // The check follows the rounding because rounding can reach the limit: 65520 is a tie that
    // goes up to 65536 and so becomes infinity.
    if (rounded >= 65536.0)
        rounded = INFINITY;
    return std::copysign(rounded, value);
}

LogMelSpectrogram SonicMel::melSpectrogram(std::span<const float> samples, const CancellationToken &cancel) const
{
    if (samples.empty() || cancel.isCancelled())
        return {};
    LogMelSpectrogram mel;
    mel.frames = frameCount(qint64(samples.size()));
    mel.values.assign(size_t(kBands) * size_t(mel.frames), 0.0f);
    for (int t = 0; t < mel.frames; ++t) {
        if (t % kCancelEvery == 0 && cancel.isCancelled())
            return {};
        const std::array<float, kBins> power = powerSpectrum(samples, t);
        for (int b = 0; b < kBands; ++b) {
            const double *weights = m_filterbank.data() + size_t(b) * kBins;
            double energy = 0;
            for (int k = m_firstBin[size_t(b)]; k < m_endBin[size_t(b)]; ++k)
                energy += double(power[size_t(k)]) * weights[k];
            energy = roundToHalf(energy);
            mel.values[size_t(b) * size_t(mel.frames) + size_t(t)] = float(std::log10(energy * 10000.0 + 1.0));
        }
    }
    return mel;
}

} // namespace velmo
