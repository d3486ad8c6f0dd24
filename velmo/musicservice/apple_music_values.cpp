/*
 * Builds an image address of a wanted size by putting pixel numbers into the template's two
 * placeholders.
 */
#include "velmo/musicservice/apple_music_values.h"

namespace velmo::AppleMusic {

QUrl Artwork::url(int width, int height) const
{
    QString text = urlTemplate;
    text.replace(QStringLiteral("{w}"), QString::number(width));
    text.replace(QStringLiteral("{h}"), QString::number(height));
    return QUrl(text);
}

} // namespace velmo::AppleMusic
