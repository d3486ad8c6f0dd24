/*
 * Fills an artwork template for a square of the given pixels and picks the placeholder's text
 * style; an empty template or a size below one gives an empty source.
 */
#include "velmo/applemusic/apple_music_artwork_sources.h"

#include "platform/remote_image_source.h"

namespace velmo {

QString AppleMusicArtworkSources::source(const QString &urlTemplate, int pixels)
{
    if (urlTemplate.isEmpty() || pixels <= 0)
        return {};
    return remoteImageSource(AppleMusic::Artwork {urlTemplate}.url(pixels, pixels));
}

QString AppleMusicArtworkSources::placeholderStyle(double size)
{
    return size > 80 ? QStringLiteral("largeTitle") : QStringLiteral("title3");
}

} // namespace velmo
