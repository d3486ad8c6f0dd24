/*
 * Reduces an encoded image to a small grid of colours and judges on that grid whether a recipe
 * would visibly change the artwork. `fromImageData` cuts out the centre square, draws it into a
 * fixed bitmap and packs its rows; `color` then looks up the pixel under a normalised point.
 * `showsVisibleChange` walks the grid, asks `objectChange` or `textureChange` how far the colour
 * at each point can move, and counts the points that move enough.
 */
#include "velmo/artworkmotion/artwork_motion_thumbnail.h"

#include "velmo/artworkmotion/artwork_motion_geometry.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <array>
#include <cmath>
#include <numbers>

namespace velmo {

namespace Geometry = ArtworkMotionGeometry;

namespace {

// The longer side the image is decoded to before its centre is cut out.
constexpr int kDecodedSide = 192;

} // namespace

std::optional<QImage> ArtworkMotionThumbnail::centreSquare(const QByteArray &imageData, int decodedSide)
{
    QBuffer buffer;
    buffer.setData(imageData);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    // Applied during `read`, so the width and height used below are those of the upright picture.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Only shrinks; a smaller image keeps its size. With a limit of 192, a 400 × 200 image becomes
    // 192 × 96, and the square is then cut 96 wide starting at x = 48.
    if (std::max(image.width(), image.height()) > decodedSide)
        image = image.scaled(decodedSide, decodedSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int side = std::min(image.width(), image.height());
    QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (square.isNull())
        return std::nullopt;
    return square;
}

std::optional<ArtworkMotionThumbnail> ArtworkMotionThumbnail::fromImageData(const QByteArray &imageData)
{
    // This limits the encoded size and comes before any decoding.
    if (imageData.size() > kMaxImageBytes)
        return std::nullopt;
    const std::optional<QImage> square = centreSquare(imageData, kDecodedSide);
    if (!square)
        return std::nullopt;

    // This format keeps the bytes in red, green, blue, alpha order on every platform, which
    // `color` relies on.
    QImage bitmap(kSide, kSide, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    // A new `QImage` is uninitialised, and transparent parts of the artwork would otherwise blend
    // with whatever the memory held.
    bitmap.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the rows are read.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, kSide, kSide), *square);
    }
    QByteArray pixels;
    pixels.reserve(kSide * kSide * 4);
    for (int row = 0; row < kSide; ++row)
        pixels.append(reinterpret_cast<const char *>(bitmap.constScanLine(row)), kSide * 4);
    return ArtworkMotionThumbnail(kSide, std::move(pixels));
}

ArtworkMotionThumbnail::ArtworkMotionThumbnail(int side, QByteArray pixels) : m_side(side), m_pixels(std::move(pixels))
{
    // Checked in debug builds only, yet `color` computes its offsets from `side` alone, so the
    // caller must keep to this size.
    Q_ASSERT(m_pixels.size() == qsizetype(side) * side * 4);
}

ArtworkMotionThumbnail::Colour ArtworkMotionThumbnail::color(double x, double y) const
{
    // On a side of 96, 0.5 gives pixel 48, 1.0 gives 96 and is held at 95, and −0.2 gives 0.
    const auto index = [this](double fraction) {
        const double scaled = fraction * m_side;
        // Truncated toward zero, then kept on the grid (NaN too).
        if (!(scaled >= 0))
            return 0;
        return scaled >= m_side ? m_side - 1 : static_cast<int>(scaled);
    };
    const qsizetype offset = (qsizetype(index(y)) * m_side + index(x)) * 4;
    // Alpha is not undone: the channels stay premultiplied, so transparent parts read as black.
    const auto channel = [&](int i) { return static_cast<unsigned char>(m_pixels[offset + i]) / 255.0; };
    return {channel(0), channel(1), channel(2)};
}

namespace {

// The channel that moves most decides: from (0.5, 0.4, 0.3) to (0.5, 0.46, 0.28) the result is
// 0.06.
double largestDifference(ArtworkMotionThumbnail::Colour a, ArtworkMotionThumbnail::Colour b)
{
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// The largest change any piece brings to `p` over four points of its loop.
double objectChange(const ArtworkMotionRecipe &recipe, const ArtworkMotionThumbnail &thumbnail, ArtworkMotionPoint p,
    ArtworkMotionThumbnail::Colour colour)
{
    constexpr std::array kAngles = {0.0, std::numbers::pi / 2, std::numbers::pi, 3 * std::numbers::pi / 2};
    double change = 0;
    // `layers` must hold a value here, as it is dereferenced without a test.
    for (const ArtworkMotionLayer &layer : *recipe.layers) {
        const ArtworkMotionPoint m = layer.center();
        const double area = layer.signedArea();
        for (double angle : kAngles) {
            // Over the four angles w is 0, 0.5, 1, 0.5 and the sine 0, 1, 0, −1: rest, full turn
            // at half travel, full travel and scale without a turn, then the opposite turn at half
            // travel.
            const double w = (1 - std::cos(angle)) / 2;
            const double a = layer.rotation * std::sin(angle);
            const double s = 1 + w * layer.scale;
            // Runs the motion backwards to find the point u whose colour lands on p: take off the
            // travel, divide by the scale, turn back. With centre 0.5, travel 0.1, no scaling and
            // no turn, p.x = 0.7 gives q.x = 0.1 and u.x = 0.6.
            const ArtworkMotionPoint q {
                (p.x - m.x - w * layer.translationX) / s, (p.y - m.y - w * layer.translationY) / s};
            const ArtworkMotionPoint u {
                m.x + q.x * std::cos(a) + q.y * std::sin(a), m.y - q.x * std::sin(a) + q.y * std::cos(a)};
            // Only colour the piece itself carries to p counts; what it uncovers by moving away
            // does not.
            if (u.x < 0 || u.x > 1 || u.y < 0 || u.y > 1 || Geometry::isProtected(u, recipe.protectedRegions)
                || !Geometry::liesWellInside(u, layer.polygon, area))
                continue;
            change = std::max(change, largestDifference(colour, thumbnail.color(u.x, u.y)));
        }
    }
    return change;
}

// The change a texture brings to `p`; nothing when it does not play there.
std::optional<double> textureChange(const ArtworkMotionRecipe &recipe, const ArtworkMotionThumbnail &thumbnail,
    ArtworkMotionPoint p, ArtworkMotionThumbnail::Colour colour)
{
    constexpr double kInset = 0.018;
    // The first region holding p away from its border is enough. A region from 0.2 with width 0.3
    // plays between 0.218 and 0.482; one no wider than 0.036 matches nothing.
    const auto region = std::find_if(recipe.regions.begin(), recipe.regions.end(), [&](const ArtworkMotionRegion &r) {
        return p.x > r.x + kInset && p.x < r.x + r.width - kInset && p.y > r.y + kInset
            && p.y < r.y + r.height - kInset;
    });
    if (region == recipe.regions.end())
        return std::nullopt;
    double step = 0.008;
    switch (recipe.effect) {
    case ArtworkMotionEffect::light:
        // A quarter of the strongest channel, so about 0.18 is bright enough to reach the 0.045
        // asked for by the caller.
        return 0.25 * std::max({colour.red, colour.green, colour.blue});
    case ArtworkMotionEffect::flame:
        // Flames show only over warm colour.
        if (!(colour.red - colour.blue > 0.09 && colour.red > 0.16 && colour.green - colour.blue > 0.02))
            return std::nullopt;
        step = 0.015;
        break;
    default:
        break;
    }
    double change = 0;
    // The texture is taken to shift colour in from nearby. On a 96 grid, steps of 0.008 and 0.015
    // are 0.77 and 1.44 pixels, and from a pixel's centre both land in the adjacent pixel.
    for (const ArtworkMotionPoint neighbour :
        {ArtworkMotionPoint {p.x + step, p.y}, ArtworkMotionPoint {p.x - step, p.y},
            ArtworkMotionPoint {p.x, p.y + step}, ArtworkMotionPoint {p.x, p.y - step}}) {
        if (!Geometry::isProtected(neighbour, recipe.protectedRegions))
            change = std::max(change, largestDifference(colour, thumbnail.color(neighbour.x, neighbour.y)));
    }
    // Gives flames a change even over flat colour: a red of about 0.45 is enough by itself.
    if (recipe.effect == ArtworkMotionEffect::flame)
        change = std::max(change, 0.1 * colour.red);
    return change;
}

} // namespace

bool ArtworkMotionRecipe::showsVisibleChange(const ArtworkMotionThumbnail &thumbnail) const
{
    if (!isValid() || !hasMovableArea())
        return false;
    const int n = thumbnail.side();
    // One point in a hundred must change by at least 0.045.
    const int needed = n * n / 100;
    // A grid of side 9 or less has under a hundred points and passes unexamined; a side of 96
    // needs 9216 / 100 = 92 points.
    if (needed == 0)
        return true;
    int counted = 0;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            const ArtworkMotionPoint p {(column + 0.5) / n, (row + 0.5) / n};
            if (Geometry::isProtected(p, protectedRegions))
                continue;
            const ArtworkMotionThumbnail::Colour colour = thumbnail.color(p.x, p.y);
            const std::optional<double> change = effect == ArtworkMotionEffect::objects
                ? objectChange(*this, thumbnail, p, colour)
                : textureChange(*this, thumbnail, p, colour);
            // The increment comes last, so only points that pass the threshold are counted, and
            // the walk stops once enough are found. Protected points are skipped but still weigh
            // in `needed`.
            if (change && *change >= 0.045 && ++counted >= needed)
                return true;
        }
    }
    return false;
}

} // namespace velmo
