#pragma once

#include "velmo/browse/mac_artwork_image_cache.h"

namespace velmo::bench {

// The blurred artworks the player ambience made so far.
inline int ambienceBlurCount(const MacArtworkImageCache &cache)
{
    return cache.blurCount();
}

} // namespace velmo::bench
