/*
 * Fills a share card from an album: title and artist are copied, the quality line is joined from
 * parts, and the cover is decoded here, on the caller's thread.
 */
#include "velmo/browse/mac_now_playing_share_card_data.h"

#include <QStringList>

namespace velmo {

QString MacNowPlayingShareCardData::albumQuality(qint64 year, qsizetype songCount)
{
    QStringList parts;
    if (year >= 1)
        parts << QString::number(year);
    parts << songCountText(songCount) << QStringLiteral("Local album");
    return parts.join(QStringLiteral(" \u00B7 "));
}

MacNowPlayingShareCardData MacNowPlayingShareCardData::album(const MacAlbum &album, const AppearanceColor &accent)
{
    MacNowPlayingShareCardData data;
    data.title = album.title;
    data.artist = album.artist;
    data.quality = albumQuality(album.year(), album.tracks.size());
    if (const std::optional<ArtworkData> artwork = album.artworkData()) {
        QImage image;
        // Bytes that do not decode leave the artwork unset, so the card draws its placeholder and
        // not a null image.
        if (image.loadFromData(artwork->bytes()))
            data.artwork = image;
    }
    data.accent = accent;
    data.kind = Kind::album;
    return data;
}

} // namespace velmo
