#pragma once

#include "velmo_mac_direct/library/track.h"

#include <QList>

namespace velmo {

class MusicLibrary;

// The sonic analysis, as far as the player's auto-follow asks it. Without
// signatures (and until the analysis exists) no track has neighbours.
class SonicService {
public:
    virtual ~SonicService() = default;

    // The library's tracks nearest the seed's signature, most similar first.
    virtual QList<Track> similarTracks(const Track &seed, int limit, const MusicLibrary &library) const
    {
        Q_UNUSED(seed);
        Q_UNUSED(limit);
        Q_UNUSED(library);
        return {};
    }
};

} // namespace velmo
