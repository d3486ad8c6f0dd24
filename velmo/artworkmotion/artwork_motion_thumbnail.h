#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace velmo {

// A small square picture of an artwork for pixel analysis: rows from the top,
// each pixel as red, green, blue and alpha bytes, premultiplied.
class ArtworkMotionThumbnail {
public:
    static constexpr int kSide = 96;
    // The largest encoded image decoded [bytes].
    static constexpr qsizetype kMaxImageBytes = 33'554'432;

    struct Colour {
        double red = 0;
        double green = 0;
        double blue = 0;
    };

    // The centre square of the image (its orientation applied, decoded to at
    // most 192 pixels on its longer side) drawn into a 96 × 96 bitmap;
    // nothing for data that is too large or no image.
    static std::optional<ArtworkMotionThumbnail> fromImageData(const QByteArray &imageData);

    // The centre square of encoded image data, its orientation applied, from
    // the image decoded to at most `decodedSide` pixels on its longer side;
    // nothing for data that is no image.
    static std::optional<QImage> centreSquare(const QByteArray &imageData, int decodedSide);

    // `pixels` holds side × side × 4 bytes.
    ArtworkMotionThumbnail(int side, QByteArray pixels);

    int side() const { return m_side; }
    const QByteArray &pixels() const { return m_pixels; }
    // The colour of the pixel under a normalised point, in 0 to 1; points
    // outside fall on the nearest edge pixel.
    Colour color(double x, double y) const;

private:
    int m_side;
    QByteArray m_pixels;
};

} // namespace velmo
