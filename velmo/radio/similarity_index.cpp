/*
 * Ranks tracks by a full scan: nearest() scores every other signature in the hash against the
 * seed's and sorts the lot, so a query's cost grows with the number of signatures, whatever the
 * limit.
 */
#include "velmo/radio/similarity_index.h"

#include <algorithm>

namespace velmo {

QList<QUuid> SimilarityIndex::nearest(const QUuid &trackID, int limit) const
{
    const auto seed = signatures.constFind(trackID);
    if (seed == signatures.cend() || limit <= 0)
        return {};
    const std::vector<float> &e = seed->embedding;
    std::vector<std::pair<float, QUuid>> scored;
    scored.reserve(size_t(signatures.size()));
    for (auto it = signatures.cbegin(); it != signatures.cend(); ++it) {
        if (it.key() == trackID)
            continue;
        const std::vector<float> &c = it->embedding;
        // Embeddings of length 1 score from −1 to 1, so a length mismatch lands at the bottom, yet
        // it can still be returned when the limit reaches that far.
        float score = -1;
        if (c.size() == e.size()) {
            score = 0;
            for (size_t i = 0; i < e.size(); ++i)
                score += e[i] * c[i];
        }
        scored.emplace_back(score, it.key());
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<QUuid> out;
    for (size_t i = 0; i < scored.size() && out.size() < limit; ++i)
        out.append(scored[i].second);
    return out;
}

void SimilarityIndex::fill(const std::vector<SonicSignature> &loaded)
{
    // Signatures of another version are skipped, and what the hash already holds stays unless a
    // loaded signature has the same track.
    for (const SonicSignature &signature : loaded)
        if (signature.version == 1)
            signatures.insert(signature.trackID, signature);
}

std::vector<SonicSignature> SimilarityIndex::all() const
{
    return {signatures.cbegin(), signatures.cend()};
}

} // namespace velmo
