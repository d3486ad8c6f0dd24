/*
 * Re-encodes picture bytes as a bounded JPEG, checking first the input's length, then the stored
 * dimensions, the decoded image and last the encoded size.
 */
#include "velmo/artworkmotion/generated_cover_jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace velmo {

namespace {

constexpr int kLongestSide = 1600;
constexpr int kShortestSide = 32;
constexpr int kJPEGQuality = 90;

} // namespace

std::optional<QByteArray> generatedCoverJPEG(const QByteArray &from)
{
    if (from.size() > kGeneratedCoverMaxInputBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(from);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The stored size, before the orientation turns it: the reader scales
    // before it turns.
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return std::nullopt;
    // Only ever shrinks: 3200x2400 is decoded at 1600x1200, while 800x600 keeps its size.
    if (std::max(stored.width(), stored.height()) > kLongestSide)
        reader.setScaledSize(stored.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Checked after the scaling, so a 6400x100 picture, reduced to 1600x25, is refused although
    // its stored height was enough.
    if (image.isNull() || image.width() < kShortestSide || image.height() < kShortestSide)
        return std::nullopt;
    // JPEG has no alpha: transparent parts keep their colour.
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);

    QByteArray jpeg;
    QBuffer output(&jpeg);
    if (!output.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(kJPEGQuality);
    // The byte limit is applied to the finished JPEG, because its length is known only once it is
    // encoded; nothing lowers the quality to make it fit.
    if (!writer.write(image) || jpeg.isEmpty() || jpeg.size() > kGeneratedCoverMaxJPEGBytes)
        return std::nullopt;
    return jpeg;
}

} // namespace velmo
