#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmo {

// Acoustic fingerprints through the chromaprint library (its default
// algorithm), as the AcoustID service expects them. Stateless.
namespace Chromaprint {

struct Fingerprint {
    // Compressed, base64 text exactly as chromaprint gives it.
    QString value;
    // Length of the whole file [s], rounded half away from zero; not limited
    // by how much was fed.
    qint64 duration = 0;

    friend bool operator==(const Fingerprint &, const Fingerprint &) = default;
};

// Frames decoded and fed per block.
inline constexpr qint64 kBlockFrames = 8192;

// Feeds the first `maxDuration` seconds of the file. Nothing when the file
// cannot be opened, holds no frames, or chromaprint fails to start, finish
// or give a fingerprint; a read error or a refused block ends the feeding
// and the fingerprint covers what was fed.
std::optional<Fingerprint> fingerprint(const QString &path, qint64 maxDuration);

// One float sample as a signed 16-bit sample: clamped to [-1, 1], scaled by
// 32,767 and truncated toward zero; NaN becomes 0.
qint16 sampleToInt16(float sample) noexcept;

} // namespace Chromaprint
} // namespace velmo
