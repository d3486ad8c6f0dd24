/*
 * Blurs and saturates covers on the CPU. blurArtwork brings the cover to a 32-bit format,
 * approximates a Gaussian with three box passes and then scales the colours. It does not apply the
 * blur's edge: the cover must arrive already reduced, because sigma counts pixels of that copy.
 */
#include "velmo/browse/artwork_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velmo {

namespace {

// One box pass over a line of pixels, each channel apart.
void blurLine(const std::vector<QRgb> &in, std::vector<QRgb> &out, int radius)
{
    const int n = int(in.size());
    const int width = 2 * radius + 1;
    // Reads past either end repeat the edge pixel. The line must not be empty, as there would be
    // no pixel to repeat.
    const auto at = [&](int i) { return in[std::size_t(std::clamp(i, 0, n - 1))]; };
    std::array<int, 4> sum {};
    const auto add = [&sum](QRgb pixel, int sign) {
        sum[0] += sign * qRed(pixel);
        sum[1] += sign * qGreen(pixel);
        sum[2] += sign * qBlue(pixel);
        sum[3] += sign * qAlpha(pixel);
    };
    // The sum starts as the window around pixel 0 and then slides, so the cost per pixel does not
    // grow with the radius. With radius 1 and values 10, 20, 60 it starts at 10 + 10 + 20 = 40,
    // giving 13, then drops 10 and adds 60 for 90, giving 30.
    for (int k = -radius; k <= radius; ++k)
        add(at(k), 1);
    for (int i = 0; i < n; ++i) {
        const auto mean = [&](int channel) { return (sum[std::size_t(channel)] + width / 2) / width; };
        out[std::size_t(i)] = qRgba(mean(0), mean(1), mean(2), mean(3));
        add(at(i - radius), -1);
        add(at(i + radius + 1), 1);
    }
}

} // namespace

QString ArtworkBlur::text() const
{
    // An edge of 96, sigma 6 and saturation 1.5 give "96-6.00-1.50". ArtworkBlurProvider splits
    // this text at the hyphens, so the order and separator must match there.
    return QStringLiteral("%1-%2-%3").arg(edge).arg(sigma, 0, 'f', 2).arg(saturation, 0, 'f', 2);
}

void boxBlur(QImage &image, int radius, int passes)
{
    if (radius <= 0 || image.isNull() || image.depth() != 32)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> in;
    std::vector<QRgb> out;
    for (int pass = 0; pass < passes; ++pass) {
        in.resize(std::size_t(w));
        out.resize(std::size_t(w));
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::copy(row, row + w, in.begin());
            blurLine(in, out, radius);
            std::copy(out.begin(), out.end(), row);
        }
        in.resize(std::size_t(h));
        out.resize(std::size_t(h));
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                in[std::size_t(y)] = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
            blurLine(in, out, radius);
            for (int y = 0; y < h; ++y)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = out[std::size_t(y)];
        }
    }
}

int gaussianBoxRadius(double sigma)
{
    // Written as a negation so that NaN is turned away too.
    if (!(sigma > 0) || !std::isfinite(sigma))
        return 0;
    // Three passes of width w have the variance 3 (w² − 1) / 12.
    const double width = std::sqrt(4 * sigma * sigma + 1);
    // Solving that variance for w gives the square root of 4 sigma² + 1. Sigma 2 gives a width of
    // 4.12 and a radius of 1.56, rounded to 2; a tiny positive sigma still gets radius 1.
    return std::max(1, int(std::lround((width - 1) / 2)));
}

void saturate(QImage &image, double saturation)
{
    if (saturation == 1 || image.isNull() || image.depth() != 32)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            const int alpha = qAlpha(pixel);
            const double luma = 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
            // Within the alpha, so that premultiplied pixels stay valid.
            const auto channel = [&](int value) {
                return int(std::clamp(std::lround(luma + saturation * (value - luma)), long(0), long(alpha)));
            };
            row[x] = qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), alpha);
        }
    }
}

QImage blurArtwork(const QImage &cover, const ArtworkBlur &blur)
{
    if (cover.isNull())
        return {};
    // Both steps need 32-bit pixels. Premultiplied alpha keeps the colour of transparent pixels
    // from bleeding into their neighbours.
    QImage image
        = cover.convertToFormat(cover.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    boxBlur(image, gaussianBoxRadius(blur.sigma), 3);
    saturate(image, blur.saturation);
    return image;
}

} // namespace velmo
