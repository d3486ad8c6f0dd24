/*
 * Converts a cached artist video to a JSON object and back. Both directions use the same five
 * keys, so a key changed in one must change in the other.
 */
#include "velmo/artists/mac_artist_video.h"

#include "platform/json_coding.h"

namespace velmo {

QJsonObject MacArtistVideo::toJson() const
{
    return {{QStringLiteral("artist"), artist}, {QStringLiteral("videoID"), videoID}, {QStringLiteral("title"), title},
        {QStringLiteral("thumbnailFile"), thumbnailFile}, {QStringLiteral("fetched"), Json::fromDate(fetched)}};
}

std::optional<MacArtistVideo> MacArtistVideo::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    MacArtistVideo video;
    video.artist = reader.string(QStringLiteral("artist"));
    video.videoID = reader.string(QStringLiteral("videoID"));
    video.title = reader.string(QStringLiteral("title"));
    video.thumbnailFile = reader.string(QStringLiteral("thumbnailFile"));
    video.fetched = reader.date(QStringLiteral("fetched"));
    // The reads above are checked together here, so a failed one never yields a partly filled
    // video.
    if (!reader.ok())
        return std::nullopt;
    return video;
}

} // namespace velmo
