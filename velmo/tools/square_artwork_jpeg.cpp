#include "velmo/tools/square_artwork_jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

namespace velmo {

namespace {

constexpr int kMinSide = 64;
constexpr int kJPEGQuality = 90;

} // namespace

std::optional<QByteArray> squareArtworkJPEG(const QByteArray &from, int maxPixelSize)
{
    QBuffer input;
    input.setData(from);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&input);
    // Photos are stored sideways with an orientation tag; show them upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    if (width < kMinSide || height < kMinSide)
        return std::nullopt;

    const int side = std::min(width, height);
    const QImage square = image.copy((width - side) / 2, (height - side) / 2, side, side);
    if (square.isNull())
        return std::nullopt;
    const int target = std::min(maxPixelSize, side);
    if (target <= 0)
        return std::nullopt;

    // Qt's smooth scaling averages the source pixels of each target pixel,
    // so a large cover scaled down a long way keeps its detail.
    const QImage scaled
        = target == side ? square : square.scaled(target, target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    // A new canvas holds whatever memory it was given, and transparent
    // pixels keep their colour under a zero alpha: drawn over opaque black,
    // they turn black, the same bytes on every run.
    QImage canvas(target, target, QImage::Format_RGB32);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, scaled);
    }

    QByteArray jpeg;
    QBuffer output(&jpeg);
    if (!output.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(kJPEGQuality);
    if (!writer.write(canvas))
        return std::nullopt;
    return jpeg;
}

} // namespace velmo
