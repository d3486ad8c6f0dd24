#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace velmo {

// A copy of any decodable image fit for storing as a playlist cover: at most
// 1600 pixels on its long side and 4 MiB, as JPEG (or PNG when the JPEG is
// too large). Nothing for inputs over 32 MiB (refused before decoding),
// undecodable ones, images under 32 pixels on a side, or results over 4 MiB.
std::optional<QByteArray> normalizedArtworkData(const QByteArray &data);

// One square 1200 × 1200 JPEG cover laid out from the first up to four
// distinct decodable images, in order. A single usable image gives its
// normalised copy instead; none gives nothing.
std::optional<QByteArray> artworkCollageData(const QList<QByteArray> &images);

} // namespace velmo
