#pragma once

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

} // namespace velmo
