#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmo {

// Asks for a local artist, optionally one of their albums or songs, to be
// opened in Apple Music. Equal when all four fields are equal.
struct AppleMusicArtistRequest {
    QUuid id;
    QString artist;
    std::optional<QString> album;
    std::optional<QString> song;

    friend bool operator==(const AppleMusicArtistRequest &, const AppleMusicArtistRequest &) = default;
};

// Over all four fields in order, each optional after whether it is there.
inline size_t qHash(const AppleMusicArtistRequest &request, size_t seed = 0) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, request.id);
    seed = combine(seed, request.artist);
    for (const std::optional<QString> &field : {request.album, request.song}) {
        seed = combine(seed, field.has_value());
        if (field)
            seed = combine(seed, *field);
    }
    return seed;
}

} // namespace velmo
