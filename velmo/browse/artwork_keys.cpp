/*
 * Maps each artwork buffer to its cache key by storage address and size; only a miss passes the
 * bytes to the cache.
 */
#include "velmo/browse/artwork_keys.h"

#include "velmo/browse/mac_artwork_image_cache.h"

namespace velmo {

QString ArtworkKeys::key(const std::optional<ArtworkData> &artwork)
{
    if (!artwork || artwork->isEmpty())
        return {};
    const auto found = m_known.constFind(artwork->storageKey());
    // A known address with another size counts as new artwork.
    if (found != m_known.cend() && found->artwork.size() == artwork->size())
        return found->key;
    ++m_digests;
    const QString key = m_cache.remember(*artwork);
    m_known.insert(artwork->storageKey(), {*artwork, key});
    return key;
}

} // namespace velmo
