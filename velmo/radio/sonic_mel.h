#pragma once

#include "platform/cancellation.h"
#include "velmo/radio/log_mel_spectrogram.h"

#include <array>
#include <complex>
#include <span>
#include <vector>

namespace velmo {

// The analysis front end: 16 kHz samples to a 96-band log-mel spectrogram
// (periodic Hann window of 512, hop 256, Slaney mel scale and area
// normalisation, energies rounded to half precision, log10(E·10⁴ + 1)).
// Immutable after construction.
class SonicMel {
public:
    static constexpr int kFftSize = 512;
    static constexpr int kHop = 256;
    static constexpr int kBins = kFftSize / 2 + 1;

    SonicMel();

    const std::array<float, kFftSize> &window() const { return m_window; }
    // 96 rows of 257 weights, row-major.
    const std::vector<double> &filterbank() const { return m_filterbank; }

    // Frames of n samples: n / 256 + 1.
    static int frameCount(qint64 samples) { return int(samples / kHop) + 1; }
    // |X[k]|² for k = 0 … 256 of the windowed frame `frame` of the padded samples.
    std::array<float, kBins> powerSpectrum(std::span<const float> samples, int frame) const;
    // Empty when cancelled or given no samples.
    LogMelSpectrogram melSpectrogram(std::span<const float> samples, const CancellationToken &cancel) const;

    // The nearest IEEE half-precision value (ties to even), kept as a double;
    // infinity at 2^16 and above; non-finite values and zero unchanged.
    static double roundToHalf(double value);

private:
    void fft(std::array<std::complex<float>, kFftSize> &data) const;

    std::array<float, kFftSize> m_window {};
    std::vector<double> m_filterbank;
    std::array<int, LogMelSpectrogram::kBands> m_firstBin {};
    std::array<int, LogMelSpectrogram::kBands> m_endBin {};
    std::array<std::complex<float>, kFftSize / 2> m_twiddles {};
    std::array<int, kFftSize> m_reversed {};
};

} // namespace velmo
