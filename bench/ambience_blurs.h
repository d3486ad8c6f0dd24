#pragma once

namespace velmo::bench {

// The blurred artworks the player ambience made so far.
inline int ambienceBlurCount()
{
    return 0;
}

} // namespace velmo::bench
