#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

namespace velmo {

// The artwork of the Now Playing entry: the image bytes as the track carries
// them, with the format and the size read from their header.
struct NowPlayingArtwork {
    QByteArray data;
    // As the image reader names it: "jpeg", "png"…
    QByteArray format;
    QSize boundsSize; // [px]

    // None for bytes that are not an image of a known format.
    static std::optional<NowPlayingArtwork> fromImageData(const QByteArray &data);

    friend bool operator==(const NowPlayingArtwork &, const NowPlayingArtwork &) = default;
};

} // namespace velmo
