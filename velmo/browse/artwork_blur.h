#pragma once

#include <QImage>
#include <QString>

namespace velmo {

// How a cover is blurred for a backdrop: decoded so that it covers
// `edge` × `edge` pixels (a reduced copy that the view enlarges), blurred
// like a Gaussian of `sigma` pixels of that copy and saturated.
struct ArtworkBlur {
    int edge = 0; // [pixels]
    double sigma = 0; // [pixels of the reduced copy]
    double saturation = 1; // 1: unchanged

    bool operator==(const ArtworkBlur &) const = default;
    // Stands for the blur in cache keys and image addresses.
    QString text() const;
};

// Box blurs of half-width `radius` in both directions, `passes` times, the
// edges extended; ARGB32 (premultiplied or not) or RGB32 in place.
void boxBlur(QImage &image, int radius, int passes);
// The half-width of three box passes that come closest to a Gaussian of
// `sigma` pixels; 0 for none.
int gaussianBoxRadius(double sigma);
// Scales each pixel's distance from its Rec. 709 luma by `saturation`.
void saturate(QImage &image, double saturation);
// The cover blurred and saturated as `blur` asks; null for a null image.
QImage blurArtwork(const QImage &cover, const ArtworkBlur &blur);

} // namespace velmo
