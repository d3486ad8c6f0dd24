#pragma once

#include "platform/date.h"
#include "platform/result.h"
#include "velmo/library/artwork_data.h"
#include "velmo/library/track.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmo {

struct MacAlbum;

// An album as the rest of the application sees it, made afresh from a
// library album.
struct Album {
    // Track::stableUUID of "album|" followed by the album key.
    QUuid id;
    // The album key; per-album data is keyed by it.
    QString stableID;
    QString title;
    QString artist;
    // The first positive year in track order; 0 when none.
    qint64 year = 0;
    // In album track order.
    QList<Track> tracks;
    // The first cover in track order.
    std::optional<ArtworkData> artworkImageData;
    // The latest date a track was added; always set for library albums.
    std::optional<Date> dateAdded;

    friend bool operator==(const Album &, const Album &) = default;

    static Album fromMacAlbum(const MacAlbum &macAlbum);

    // "artworkImageData" and "dateAdded" may be missing; every other key is
    // required.
    static Result<Album> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

size_t qHash(const Album &album, size_t seed = 0);

} // namespace velmo
