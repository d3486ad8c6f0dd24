#pragma once

#include "velmo/radio/log_mel_spectrogram.h"

#include <optional>
#include <span>
#include <vector>

namespace velmo {

// The beat tempo of a track from its log-mel spectrogram: spectral flux,
// detrended, autocorrelated in up to three windows of about a minute with a
// prior around 120 BPM, the windows' answers combined by a median.
namespace TempoEstimator {

struct Estimate {
    float bpm = 0; // raw, not folded; 0 when no tempo was found
    float confidence = 0;
    friend bool operator==(const Estimate &, const Estimate &) = default;
};

struct WindowTempo {
    float raw = 0;
    float folded = 0;
    float confidence = 0;
};

Estimate estimateTempo(const LogMelSpectrogram &mel);
std::optional<WindowTempo> estimateWindowTempo(std::span<const float> envelope);
std::vector<float> detrend(std::span<const float> envelope, int window);

// The first frame of every analysis window of a track of `frames` frames.
std::vector<int> windowStarts(int frames);
// The windows' results, in window order, combined into one estimate.
Estimate combine(const std::vector<WindowTempo> &windows);
// Doubled or halved into 85 ..< 170; other than positive finite values unchanged.
float fold(float bpm);

} // namespace TempoEstimator
} // namespace velmo
