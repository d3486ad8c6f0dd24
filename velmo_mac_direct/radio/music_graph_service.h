#pragma once

#include <QString>

namespace velmo {

// The artist-similarity graph, as far as the player's auto-follow asks it.
// Without a graph (and until it exists) no two artists are alike.
class MusicGraphService {
public:
    virtual ~MusicGraphService() = default;

    // 0 … 1.
    virtual float similarity(const QString &artist, const QString &other) const
    {
        Q_UNUSED(artist);
        Q_UNUSED(other);
        return 0;
    }
};

} // namespace velmo
