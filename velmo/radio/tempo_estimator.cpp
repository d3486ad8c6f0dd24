/*
 * Finds the beat by asking how well the onset curve of a track matches itself when shifted by a
 * number of frames. estimateTempo builds one curve for the whole track, cuts windows from it and
 * hands their results to combine, which picks by confidence and agreement. combine returns a raw
 * tempo; the folded ones serve to compare windows, so that half and double speed count as the same
 * beat.
 */
#include "velmo/radio/tempo_estimator.h"

#include <algorithm>
#include <cmath>

namespace velmo::TempoEstimator {

namespace {

constexpr int kFewestFrames = 9;
constexpr int kDetrendWindow = 31;
constexpr int kWindowFrames = 3780;
constexpr int kFewestWindowValues = 103;
constexpr double kFlatness = 0.000001;
constexpr int kShortestLag = 16;
constexpr int kLongestLag = 94;
constexpr float kRetainConfidence = 0.3f;
constexpr float kAgreement = 0.04f;

// Lag 25 gives 150 BPM; the lags searched, 16 to 94, span about 234 down to 40 BPM.
float tempoOfLag(double lag)
{
    return float(3750.0 / lag);
}

} // namespace

float fold(float bpm)
{
    // Zero and infinity must leave here, because doubling the one or halving the other would never
    // end the loops below.
    if (!(bpm > 0) || !std::isfinite(bpm))
        return bpm;
    while (bpm < 85)
        bpm *= 2;
    while (bpm >= 170)
        bpm /= 2;
    return bpm;
}

std::vector<float> detrend(std::span<const float> envelope, int window)
{
    std::vector<float> out(envelope.begin(), envelope.end());
    if (window <= 1 || envelope.empty())
        return out;
    const int n = int(envelope.size()), half = window / 2;
    // prefix[i] is the sum of the first i values, so each window mean needs one subtraction. Near
    // the ends the window shrinks: with a window of 31, frame 0 averages frames 0 to 15.
    std::vector<float> prefix(size_t(n) + 1, 0.0f);
    for (int i = 0; i < n; ++i)
        prefix[size_t(i) + 1] = prefix[size_t(i)] + envelope[size_t(i)];
    for (int t = 0; t < n; ++t) {
        const int lo = std::max(0, t - half), hi = std::min(n - 1, t + half);
        const float mean = (prefix[size_t(hi) + 1] - prefix[size_t(lo)]) / float(hi - lo + 1);
        out[size_t(t)] = std::max(0.0f, envelope[size_t(t)] - mean);
    }
    return out;
}

std::vector<int> windowStarts(int frames)
{
    const int w = std::min(frames, kWindowFrames);
    if (frames <= kWindowFrames)
        return {0};
    std::vector<int> starts;
    // Windows are centred on the quarters of the track: 10000 frames give starts 610, 3110 and
    // 5610. Clamping can make starts coincide, as with 3781 frames, which give only 0 and 1.
    for (const double q : {0.25, 0.5, 0.75}) {
        const int start = std::min(frames - w, std::max(0, int(std::trunc(q * frames)) - w / 2));
        if (std::find(starts.begin(), starts.end(), start) == starts.end())
            starts.push_back(start);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::optional<WindowTempo> estimateWindowTempo(std::span<const float> envelope)
{
    const int n = int(envelope.size());
    if (n < kFewestWindowValues)
        return std::nullopt;
    double sum = 0, squares = 0;
    for (const float v : envelope) {
        sum += v;
        squares += double(v) * v;
    }
    const double mean = sum / n;
    const double deviation = std::sqrt(std::max(0.0, squares / n - mean * mean));
    // A flat curve yields zero tempo and confidence. NaN or infinity in the envelope ends here
    // too, because std::max above turns a NaN variance into 0.
    if (!(deviation > kFlatness))
        return WindowTempo {};
    std::vector<float> z(static_cast<size_t>(n));
    const float scale = float(1.0 / deviation);
    for (int i = 0; i < n; ++i)
        z[size_t(i)] = (envelope[size_t(i)] - float(mean)) * scale;

    float acf[kLongestLag + 2] = {}, s[kLongestLag + 2] = {};
    for (int lag = kShortestLag; lag <= kLongestLag; ++lag) {
        float dot = 0;
        for (int i = 0; i + lag < n; ++i)
            dot += z[size_t(i)] * z[size_t(i + lag)];
        acf[lag] = dot / float(n - lag);
        // A bell curve over octaves favours tempos near 120; 60 and 240 BPM keep about 0.66 of
        // their score.
        const double octaves = std::log2(double(tempoOfLag(lag)) / 120.0) / 1.1;
        s[lag] = float(double(acf[lag]) * std::exp(-0.5 * octaves * octaves));
    }
    int peak = kShortestLag;
    for (int lag = kShortestLag + 1; lag <= kLongestLag; ++lag)
        if (s[lag] > s[peak])
            peak = lag;
    if (!(s[peak] > 0))
        return WindowTempo {};

    double refined = peak;
    // A parabola through the peak and its neighbours places the top between whole lags: scores
    // 0.4, 0.6, 0.5 around lag 31 give about 31.17. The end lags are left alone, since one
    // neighbour there was never scored.
    if (peak >= kShortestLag + 1 && peak <= kLongestLag - 1) {
        const double d = double(s[peak - 1]) - 2.0 * s[peak] + s[peak + 1];
        if (std::abs(d) > 0.000000001)
            refined = peak + std::clamp(0.5 * (double(s[peak - 1]) - s[peak + 1]) / d, -1.0, 1.0);
    }

    float confidence = 0;
    // Uses the correlation without the 120 BPM prior: 0.05 or less gives no confidence, 0.4 or
    // more gives full base confidence.
    const float base = std::min(1.0f, (acf[peak] - 0.05f) / 0.35f);
    if (base > 0) {
        // Lags close to the peak, or near its half or double, are the same beat and no rivals. For
        // peak 31 this skips 28 to 34, 16, and 61 to 63.
        const int exclusion = std::max(1, int(0.1 * peak));
        float rival = 0;
        for (int lag = kShortestLag; lag <= kLongestLag; ++lag)
            if (std::abs(lag - peak) > exclusion && std::abs(lag - peak / 2) >= 2 && std::abs(lag - 2 * peak) >= 2)
                rival = std::max(rival, s[lag]);
        float factor = 1;
        if (rival > 0) {
            const float margin = s[peak] / rival - 1;
            // A peak of 0.6 against a rival of 0.4 has margin 0.5 and factor 0.7; twice the
            // rival's score costs nothing.
            factor = margin >= 1 ? 1 : 0.4f + 0.6f * std::max(margin, 0.0f);
        }
        confidence = std::clamp(base * factor, 0.0f, 1.0f);
    }
    const float raw = tempoOfLag(refined);
    return WindowTempo {raw, fold(raw), confidence};
}

Estimate combine(const std::vector<WindowTempo> &windows)
{
    if (windows.empty())
        return {};
    std::vector<WindowTempo> retained;
    for (const WindowTempo &w : windows)
        if (w.confidence >= kRetainConfidence)
            retained.push_back(w);
    if (retained.empty()) {
        const WindowTempo *best = &windows.front();
        for (const WindowTempo &w : windows)
            if (w.confidence > best->confidence)
                best = &w;
        return {best->raw, best->confidence};
    }
    std::stable_sort(retained.begin(), retained.end(),
        [](const WindowTempo &a, const WindowTempo &b) { return a.folded < b.folded; });
    const WindowTempo &median = retained[retained.size() / 2];
    float confidence = 0;
    for (const WindowTempo &w : retained) {
        // Folded tempos wrap around, so 86 and 168 differ by 3 (85 - 82), not 82, and agree. One
        // window further off than 4% of the median halves the median's confidence; otherwise the
        // highest confidence counts.
        const float o = std::abs(fold(w.folded) - fold(median.folded));
        if (std::min(o, 85 - o) > kAgreement * median.folded)
            return {median.raw, std::min(median.confidence * 0.5f, 1.0f)};
        confidence = std::max(confidence, w.confidence);
    }
    return {median.raw, std::min(confidence, 1.0f)};
}

Estimate estimateTempo(const LogMelSpectrogram &mel)
{
    const int frames = mel.frames;
    if (mel.values.empty() || frames < kFewestFrames)
        return {};
    std::vector<float> flux(size_t(frames), 0.0f);
    for (int t = 1; t < frames; ++t) {
        float sum = 0;
        for (int b = 0; b < LogMelSpectrogram::kBands; ++b)
            sum += std::max(0.0f, mel.at(b, t) - mel.at(b, t - 1));
        flux[size_t(t)] = sum;
    }
    // Detrended before cutting, so frames at a window's edge still use their neighbours outside
    // it.
    const std::vector<float> envelope = detrend(flux, kDetrendWindow);
    const int w = std::min(frames, kWindowFrames);
    std::vector<WindowTempo> results;
    for (const int start : windowStarts(frames)) {
        const int end = std::min(frames, start + w);
        // Tracks of 9 to 102 frames give no result here, and combine then answers zero.
        if (const auto result = estimateWindowTempo(std::span(envelope).subspan(size_t(start), size_t(end - start))))
            results.push_back(*result);
    }
    return combine(results);
}

} // namespace velmo::TempoEstimator
