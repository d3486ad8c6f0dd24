#pragma once

#include "velmo_mac_direct/library/mac_track.h"

#include <QList>

namespace velmo {

class DesktopPlayer;
class MacLibrary;

// Asks before tracks leave the library and removes them when the user agrees.
// Until the dialog exists nobody is asked and nothing is removed.
class RemovalConfirmation {
public:
    virtual ~RemovalConfirmation() = default;

    // Whether the tracks were removed.
    virtual bool confirmRemoveTracksFromLibrary(
        const QList<MacTrack> &tracks, MacLibrary &library, DesktopPlayer &player)
    {
        Q_UNUSED(tracks);
        Q_UNUSED(library);
        Q_UNUSED(player);
        return false;
    }
};

} // namespace velmo
