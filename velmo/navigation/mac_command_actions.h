#pragma once

#include "velmo/navigation/mac_library_section.h"

#include <functional>

namespace velmo {

// The callbacks a main window publishes for the menu commands, called on the
// main thread. An empty callback is one the window does not offer (yet): its
// menu item is disabled. `exportPlaylist` is empty unless a playlist page is
// shown.
struct MacCommandActions {
    std::function<void(MacLibrarySection)> navigate;
    std::function<void()> importMusic;
    std::function<void()> importPlaylist;
    std::function<void()> exportPlaylist;
    std::function<void()> newPlaylist;
    std::function<void()> focusSearch;
    std::function<void()> togglePlayback;
    std::function<void()> previousTrack;
    std::function<void()> nextTrack;
    std::function<void()> showNowPlaying;
    std::function<void()> showMiniPlayer;
    std::function<void()> showQueue;
    std::function<void()> sendToPhone;
    std::function<void()> showReceiver;
    std::function<void()> showSettings;
};

} // namespace velmo
