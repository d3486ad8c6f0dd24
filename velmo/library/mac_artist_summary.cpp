/*
 * Hashes an artist summary by passing one seed through the name, both list sizes and all elements,
 * so equal summaries hash alike.
 */
#include "velmo/library/mac_artist_summary.h"

#include <QHashFunctions>

namespace velmo {

size_t qHash(const MacArtistSummary &summary, size_t seed)
{
    seed = qHashMulti(seed, summary.name, summary.tracks.size());
    seed = qHashRange(summary.tracks.cbegin(), summary.tracks.cend(), seed);
    seed = qHashMulti(seed, summary.albums.size());
    return qHashRange(summary.albums.cbegin(), summary.albums.cend(), seed);
}

} // namespace velmo
