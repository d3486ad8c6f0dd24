#pragma once

#include "platform/cancellation.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmo {

// Decodes the start of an audio file to what the analysis listens to: one
// channel (the average of the file's channels) at 16 kHz, at most 360 s.
namespace SonicDecoder {

inline constexpr int kSampleRate = 16000;
inline constexpr qint64 kMostSamples = 5'760'000;

// Nothing for a file that cannot be opened or gives no audio, a conversion
// that stalls, or a cancel. A file damaged part-way gives the audio before
// the damage.
std::optional<std::vector<float>> load(const QString &path, const CancellationToken &cancel);

} // namespace SonicDecoder
} // namespace velmo
