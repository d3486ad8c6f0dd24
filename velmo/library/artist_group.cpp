/*
 * Hashes an artist's group from its name and albums, the fields equality compares.
 */
#include "velmo/library/artist_group.h"

#include <QHashFunctions>

namespace velmo {

size_t qHash(const ArtistGroup &group, size_t seed)
{
    return qHashMulti(seed, group.name, group.albums.size(), group.albums);
}

} // namespace velmo
