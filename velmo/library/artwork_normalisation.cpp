/*
 * Re-encodes cover images within size limits and combines several into one square collage. Both
 * entry points take encoded bytes and return nothing when no result can be made. Normalising
 * decodes, shrinks and encodes one image. The collage gathers the first distinct images that
 * decode, crops each to its tile and strokes dividers on top; if only one image remains, it is
 * normalised instead.
 */
#include "velmo/library/artwork_normalisation.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmo {

namespace {

constexpr qsizetype kLargestInput = 32 * 1024 * 1024;
constexpr int kSmallestSide = 32;
// A double, so that the scale is not an integer division: 1600 / 3200 must give 0.5, not 0.
constexpr double kLongestSide = 1600;
constexpr qsizetype kLargestOutput = 4 * 1024 * 1024;
constexpr int kNormalisedJpegQuality = 86;

constexpr int kCanvasSide = 1200;
constexpr int kHalf = kCanvasSide / 2;
constexpr qsizetype kMostImages = 4;
constexpr double kDividerWidth = 3;
constexpr double kDividerOpacity = 0.28;
constexpr int kCollageJpegQuality = 88;

QImage decode(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    return reader.read();
}

// The default quality of -1 leaves the choice to the format's writer, as for PNG below.
std::optional<QByteArray> encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// A tile in canvas pixels (origin top left), from its place in the layout.
QRectF tile(qsizetype count, qsizetype index)
{
    const QRectF left(0, 0, kHalf, kCanvasSide);
    const QRectF right(kHalf, 0, kHalf, kCanvasSide);
    const QRectF topLeft(0, 0, kHalf, kHalf);
    const QRectF topRight(kHalf, 0, kHalf, kHalf);
    const QRectF bottomLeft(0, kHalf, kHalf, kHalf);
    const QRectF bottomRight(kHalf, kHalf, kHalf, kHalf);
    // The index must be below the count, as array access is unchecked. The collage passes counts
    // from 2 to 4; with three images the first fills the left half and the others share the right.
    switch (count) {
    case 2:
        return index == 0 ? left : right;
    case 3:
        return std::array {left, topRight, bottomRight}[size_t(index)];
    default:
        return std::array {topLeft, topRight, bottomLeft, bottomRight}[size_t(index)];
    }
}

// The centre of `image` with the tile's aspect ratio: what overflows is cropped.
QRectF centreCrop(const QImage &image, const QRectF &tile)
{
    const double w = image.width();
    const double h = image.height();
    const double t = tile.width() / tile.height();
    // A wide image loses its sides, a tall one its top and bottom. For a 600 by 1200 tile t is
    // 0.5: a 1600 by 900 image keeps a strip 450 wide starting at x = 575, and a 600 by 1500 image
    // keeps 1200 rows starting at y = 150.
    if (w / h > t)
        return QRectF((w - t * h) * 0.5, 0, t * h, h);
    return QRectF(0, (h - w / t) * 0.5, w, w / t);
}

} // namespace

std::optional<QByteArray> normalizedArtworkData(const QByteArray &data)
{
    if (data.size() > kLargestInput)
        return std::nullopt;
    const QImage source = decode(data);
    if (source.isNull() || source.width() < kSmallestSide || source.height() < kSmallestSide)
        return std::nullopt;

    // Capped at 1 so that small images are never enlarged; 3200 by 2000 gets 0.5 and becomes 1600
    // by 1000.
    const double scale = std::min(kLongestSide / std::max(source.width(), source.height()), 1.0);
    // A very narrow image can round down to nothing: 32 by 64000 scales to a width of 0.8, which
    // floors to 0 and is raised to 1 so that the canvas is not null.
    const int width = std::max(int(std::floor(source.width() * scale)), 1);
    const int height = std::max(int(std::floor(source.height() * scale)), 1);

    // No background: transparent parts stay transparent.
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be filled before painting.
    canvas.fill(Qt::transparent);
    {
        // The scope ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Source pixels replace the canvas, alpha included, instead of being blended with it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(0, 0, width, height), source);
    }

    if (auto jpeg = encode(canvas, "jpeg", kNormalisedJpegQuality); jpeg && jpeg->size() <= kLargestOutput)
        return jpeg;
    // Reached when the JPEG could not be written or exceeds 4 MiB; the same limit applies to the
    // PNG.
    if (auto png = encode(canvas, "png"); png && png->size() <= kLargestOutput)
        return png;
    return std::nullopt;
}

std::optional<QByteArray> artworkCollageData(const QList<QByteArray> &images)
{
    QList<QByteArray> collected;
    QList<QImage> decoded;
    for (const QByteArray &data : images) {
        // Only accepted images count towards the limit, so duplicates and undecodable data do not
        // use up a tile.
        if (collected.size() == kMostImages)
            break;
        // Compares encoded bytes: one picture stored in two encodings counts as two images.
        if (collected.contains(data))
            continue;
        QImage image = decode(data);
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            continue;
        collected.append(data);
        decoded.append(std::move(image));
    }
    if (decoded.isEmpty())
        return std::nullopt;
    // The original bytes are passed on, so the single image must also meet the normaliser's
    // limits, such as a side of at least 32 pixels.
    if (decoded.size() == 1)
        return normalizedArtworkData(collected.first());

    QImage canvas(kCanvasSide, kCanvasSide, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            const QRectF target = tile(decoded.size(), i);
            painter.drawImage(target, decoded[i], centreCrop(decoded[i], target));
        }

        // Back to blending, or the translucent divider colour would replace the cover pixels
        // instead of darkening them.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath dividers;
        dividers.moveTo(kHalf, 0);
        dividers.lineTo(kHalf, kCanvasSide);
        // The lines follow the tile borders: for three images the horizontal one starts at the
        // centre, since the left tile spans the full height; for four it crosses the whole canvas.
        if (decoded.size() == 3) {
            dividers.moveTo(kHalf, kHalf);
            dividers.lineTo(kCanvasSide, kHalf);
        } else if (decoded.size() == 4) {
            dividers.moveTo(0, kHalf);
            dividers.lineTo(kCanvasSide, kHalf);
        }
        QPen pen(QColor::fromRgbF(0, 0, 0, kDividerOpacity), kDividerWidth);
        pen.setCapStyle(Qt::FlatCap);
        // One stroke of the whole path: where the lines cross they darken once.
        painter.strokePath(dividers, pen);
    }
    return encode(canvas, "jpeg", kCollageJpegQuality);
}

} // namespace velmo
