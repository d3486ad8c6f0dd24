#pragma once

#include "velmo/library/album.h"

#include <QList>
#include <QString>

namespace velmo {

// The albums of one artist, in the order of the list they were grouped from.
struct ArtistGroup {
    // The albums' artist text as it stands; also the group's identity.
    QString name;
    QList<Album> albums;

    const QString &id() const { return name; }

    friend bool operator==(const ArtistGroup &, const ArtistGroup &) = default;
};

size_t qHash(const ArtistGroup &group, size_t seed = 0);

} // namespace velmo
