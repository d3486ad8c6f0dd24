#pragma once

#include "platform/cancellation.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmo {

// Measures one audio file with libebur128: integrated loudness and true peak
// over the whole file. Stateless; slow (decodes everything), so callers run
// it off the main thread.
namespace LoudnessAnalyzer {

struct Result {
    double lufs = 0; // integrated (gated) loudness [LUFS], always finite
    double truePeak = 0; // largest per-channel true peak, linear (1.0 = full scale); 0 when none was read

    friend bool operator==(const Result &, const Result &) = default;
};

// Frames handed to the meter per read.
inline constexpr qint64 kBlockFrames = 16384;

// Nothing for a file that cannot be opened or holds no audio, for silence
// (its loudness is not finite) and when `cancel` fires; the token is checked
// before opening and before every read.
std::optional<Result> measure(const QString &path, const CancellationToken &cancel = {});

// The playback gain for a measurement [dB]: what brings the track to
// -14 LUFS, lowered so that its true peak stays at or under 0 dBTP, and never
// under -24. Quiet tracks with headroom may go above +24.
double normalisationGain(const Result &result) noexcept;

} // namespace LoudnessAnalyzer
} // namespace velmo
