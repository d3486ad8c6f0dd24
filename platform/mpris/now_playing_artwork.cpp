/*
 * Accepts image bytes when Qt's reader recognises their format and a usable size can be found, and
 * keeps the bytes unchanged.
 */
#include "platform/mpris/now_playing_artwork.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace velmo {

std::optional<NowPlayingArtwork> NowPlayingArtwork::fromImageData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return std::nullopt;
    NowPlayingArtwork artwork {data, reader.format(), reader.size()};
    // The header alone tells most formats' size; the rest are decoded.
    if (!artwork.boundsSize.isValid()) {
        const QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        artwork.boundsSize = image.size();
    }
    // A valid size may still have a zero side, such as 0 x 5; refusing it leaves both sides at
    // least 1 px.
    if (artwork.boundsSize.isEmpty())
        return std::nullopt;
    return artwork;
}

} // namespace velmo
