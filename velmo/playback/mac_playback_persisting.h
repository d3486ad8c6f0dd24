#pragma once

#include "velmo/playback/mac_playback_stored_state.h"

namespace velmo {

// Where the player keeps its session, repeat mode and listening history.
// Every operation is synchronous and reports nothing: damaged values read as
// their defaults.
class MacPlaybackPersisting {
public:
    virtual ~MacPlaybackPersisting() = default;

    virtual MacPlaybackStoredState load() = 0;
    // Without a session the stored one is removed.
    virtual void saveSession(const std::optional<MacPlaybackSession> &session) = 0;
    // Writes the whole history.
    virtual void saveListening(
        const PlayCountMap &playCounts, const LastPlayedMap &lastPlayed, const QList<MacListeningEvent> &events)
        = 0;
    virtual void saveRepeatMode(DesktopRepeatMode mode) = 0;
};

} // namespace velmo
