#pragma once

#include <cstddef>
#include <vector>

namespace velmo {

// 96 mel bands of a track at 62.5 frames per second, band-major: the value of
// band b at frame t is values[b * frames + t].
struct LogMelSpectrogram {
    static constexpr int kBands = 96;

    int frames = 0;
    std::vector<float> values;

    bool isEmpty() const { return frames <= 0; }
    float at(int band, int frame) const { return values[size_t(band) * size_t(frames) + size_t(frame)]; }
};

} // namespace velmo
