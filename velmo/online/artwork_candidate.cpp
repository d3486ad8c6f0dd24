/*
 * Hashes covers by all their fields and builds the looser key that matches covers across sources.
 */
#include "velmo/online/artwork_candidate.h"

#include <QHashFunctions>

namespace velmo {

size_t qHash(const ArtworkCandidate &candidate, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, candidate.id);
    seed = combine(seed, candidate.thumbURL);
    seed = combine(seed, candidate.fullURL);
    seed = combine(seed, candidate.title);
    seed = combine(seed, candidate.artist);
    // The marker lets a missing year feed the hash differently from a year of 0.
    seed = combine(seed, candidate.year.has_value());
    if (candidate.year)
        seed = combine(seed, *candidate.year);
    return seed;
}

namespace ArtworkService {

QString candidateMergeKey(const ArtworkCandidate &candidate)
{
    const QString year = candidate.year ? QString::number(*candidate.year) : QString();
    // Artist "A", title "B" and 1998 give "a|b|1998"; without a year the key ends in "|".
    return (candidate.artist + QLatin1Char('|') + candidate.title + QLatin1Char('|') + year).toLower();
}

} // namespace ArtworkService

} // namespace velmo
