#pragma once

#include <QByteArray>

#include <optional>

namespace velmo {

// The largest generated image decoded [bytes].
inline constexpr qsizetype kGeneratedCoverMaxInputBytes = 33'554'432;
// The largest cover stored [bytes].
inline constexpr qsizetype kGeneratedCoverMaxJPEGBytes = 4'194'304;

// A generated picture in the form covers are stored: upright (its
// orientation applied), decoded to at most 1600 pixels on its longer side,
// as a JPEG of quality 90. Nothing for input over 32 MiB (never decoded),
// no image, a result under 32 pixels on a side, or a JPEG over 4 MiB. Pure;
// any thread.
std::optional<QByteArray> generatedCoverJPEG(const QByteArray &from);

} // namespace velmo
