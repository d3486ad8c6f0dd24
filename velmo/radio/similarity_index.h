#pragma once

#include "velmo/radio/sonic_signature.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <vector>

namespace velmo {

// At most one signature per track, answering which tracks sound most alike.
struct SimilarityIndex {
    QHash<QUuid, SonicSignature> signatures;

    // The tracks whose embeddings score highest against the seed's (a float32
    // dot product; −1 for a length mismatch), best first, never the seed.
    QList<QUuid> nearest(const QUuid &trackID, int limit) const;
    // Takes the version-1 signatures in order; a later one of a track wins.
    void fill(const std::vector<SonicSignature> &loaded);
    std::vector<SonicSignature> all() const;
};

} // namespace velmo
