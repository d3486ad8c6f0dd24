#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

#include "velmo/library/artwork_data.h"

namespace velmo {

class MacArtworkImageCache;

// A model's keys of its covers: the digest of a buffer is computed the first
// time a shown row asks for it, once per distinct buffer (the records of an
// album share one), and the bytes are handed to the cache under it.
class ArtworkKeys {
public:
    explicit ArtworkKeys(MacArtworkImageCache &cache) : m_cache(cache) { }

    // Empty for no artwork.
    QString key(const std::optional<ArtworkData> &artwork);
    // Digests computed so far.
    int digestCount() const { return m_digests; }
    // Forgets the buffers, for a new list.
    void clear() { m_known.clear(); }

private:
    struct Known {
        ArtworkData artwork; // keeps its storage, and so its address, alive
        QString key;
    };

    MacArtworkImageCache &m_cache;
    QHash<const void *, Known> m_known;
    int m_digests = 0;
};

} // namespace velmo
