#pragma once

namespace velmo {

class AIService;
class DesktopPlayer;
class LyricsService;
class MacLibrary;
class MusicLibrary;
class OnlineFeatures;
class SonicService;
struct ContextMenuActions;

// The services the album inspector's companions read and call: the
// container's, handed down by whoever builds a companion. All outlive the
// companions.
struct CompanionServices {
    MacLibrary *library = nullptr;
    MusicLibrary *intelligenceLibrary = nullptr;
    DesktopPlayer *player = nullptr;
    OnlineFeatures *online = nullptr;
    LyricsService *lyrics = nullptr;
    SonicService *sonic = nullptr;
    AIService *ai = nullptr;
    // The library pages' windows (track details, library info); a button
    // whose window is not set is not shown.
    const ContextMenuActions *windows = nullptr;
};

} // namespace velmo
