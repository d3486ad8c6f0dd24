#pragma once

#include "velmo/library/mac_album.h"
#include "velmo/library/mac_track.h"

#include <QList>
#include <QString>

namespace velmo {

// An album artist with its tracks and albums. Derived from the track list,
// never stored (AlbumDerivation builds them).
struct MacArtistSummary {
    // Exactly as the tracks' effective album artist writes it.
    QString name;
    // In library track order.
    QList<MacTrack> tracks;
    // In album order.
    QList<MacAlbum> albums;

    const QString &id() const { return name; }

    friend bool operator==(const MacArtistSummary &, const MacArtistSummary &) = default;
};

size_t qHash(const MacArtistSummary &summary, size_t seed = 0);

} // namespace velmo
