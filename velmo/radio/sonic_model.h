#pragma once

#include <optional>
#include <span>
#include <vector>

namespace velmo {

// What the music-tagging network gives for one patch of the log-mel
// spectrogram.
struct SonicPrediction {
    std::vector<float> embedding; // at least kEmbeddingSize values
    std::vector<float> tags; // at least kTagCount values
};

// The music-tagging network: one patch of 187 frames × 96 mel bands in,
// frame-major (value [t * 96 + b]), an embedding and tag scores out.
class SonicModel {
public:
    static constexpr int kPatchFrames = 187;
    static constexpr int kBands = 96;
    static constexpr int kEmbeddingSize = 200;
    static constexpr int kTagCount = 50;

    virtual ~SonicModel() = default;
    // Nothing when the patch cannot be computed. Safe to call from several
    // threads at once.
    virtual std::optional<SonicPrediction> predict(std::span<const float> patch) const = 0;
};

} // namespace velmo
