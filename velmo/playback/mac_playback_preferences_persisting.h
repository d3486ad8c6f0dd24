#pragma once

#include "velmo/playback/mac_playback_preferences.h"

namespace velmo {

// Where the player keeps its preferences. Both operations sanitise.
class MacPlaybackPreferencesPersisting {
public:
    virtual ~MacPlaybackPreferencesPersisting() = default;

    virtual MacPlaybackPreferences load() = 0;
    virtual void save(const MacPlaybackPreferences &preferences) = 0;
};

} // namespace velmo
