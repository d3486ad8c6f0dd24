#pragma once

#include "velmo/artworkmotion/artwork_motion_view_services.h"
#include "velmo/browse/mac_artwork_image_cache.h"

namespace velmo {

// The animated artworks' bytes: the covers the image cache keeps by digest.
class ArtworkCacheMotionBytes : public ArtworkMotionBytes {
public:
    // `cache` must outlive this.
    explicit ArtworkCacheMotionBytes(const MacArtworkImageCache &cache) : m_cache(cache) { }

    std::optional<QByteArray> bytes(const QString &key) const override { return m_cache.bytes(key); }

private:
    const MacArtworkImageCache &m_cache;
};

} // namespace velmo
