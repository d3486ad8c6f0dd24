#pragma once

#include <QByteArray>

#include <optional>

namespace velmo {

// A cover chosen by the user in the form albums keep it: the centred square of
// the image (an odd extra column or row is dropped on the right or at the
// bottom), scaled down to at most `maxPixelSize` a side, never up, as a JPEG
// of quality 90. Nothing when the bytes are no image, when it is under 64
// pixels wide or high, or when any step fails. Pure; any thread.
std::optional<QByteArray> squareArtworkJPEG(const QByteArray &from, int maxPixelSize);

} // namespace velmo
