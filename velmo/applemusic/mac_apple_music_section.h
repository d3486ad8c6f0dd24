#pragma once

#include <QHashFunctions>

namespace velmo {

// The sections of the Apple Music browser; they key the library's paging.
enum class MacAppleMusicSection { artists, albums, songs, playlists };

inline size_t qHash(MacAppleMusicSection section, size_t seed = 0)
{
    return ::qHash(int(section), seed);
}

} // namespace velmo
