#pragma once

#include "velmo/library/artwork_data.h"
#include "velmo/library/mac_track.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QQmlEngine;

namespace velmo {

class AcoustID;
class AIService;
class FilePanelPresenter;
class LyricsService;
class MacLibrary;
class MusicLibrary;
class OnlineFeatures;
class SonicService;
namespace ArtworkService {
class Client;
}

// What the tool windows' root takes from the theme, once, as the window is
// made: the accent as tint, and the colour scheme (nothing: the system's).
struct ToolWindowAppearance {
    QColor tint;
    std::optional<bool> dark;
};

// The application's services as the tool windows' controllers take them:
// set once by the application (or a test) before a window opens. All
// outlive the windows.
struct ToolWindowServices {
    QQmlEngine *engine = nullptr;
    MacLibrary *library = nullptr;
    MusicLibrary *intelligenceLibrary = nullptr;
    OnlineFeatures *online = nullptr;
    SonicService *sonic = nullptr;
    AIService *ai = nullptr;
    // The library-info window's outside knowledge and its file panel; a
    // missing one leaves its action doing nothing.
    const AcoustID *acoustID = nullptr;
    const ArtworkService::Client *artworkClient = nullptr;
    LyricsService *lyrics = nullptr;
    FilePanelPresenter *panels = nullptr;
    std::function<ToolWindowAppearance()> appearance;
    // The cover's key for the engine's artwork images; empty: the placeholder.
    std::function<QString(const std::optional<ArtworkData> &artwork)> artworkKey;
    // The library-info window of a track; not set while there is none, and
    // then nothing offers it.
    std::function<void(const MacTrack &track)> editLibraryInfo;

    // The services in use; nothing before `install`.
    static ToolWindowServices *shared();
    // `services` outlives every window; nullptr removes them.
    static void install(ToolWindowServices *services);
};

} // namespace velmo
