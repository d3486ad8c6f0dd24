#pragma once

#include "platform/date.h"
#include "velmo/sources/mac_audio_cd_import_model.h"
#include "velmo/sources/mac_diagnostics_report.h"

#include <functional>

namespace velmo {

class FilePanelPresenter;
class LibrarySafetyQueue;
class MacAutoEnrichService;
class MacLibrary;
class MacWatchedFolders;
class OnlineFeatures;

// What the settings window's library cards (adding music, library
// enhancements, library safety) and their sheets reach. Without a library
// those cards are not drawn.
struct MacLibraryCardServices {
    MacLibrary *library = nullptr;
    MacWatchedFolders *watched = nullptr;
    OnlineFeatures *online = nullptr;
    // Without one the automatic completion shows nothing.
    MacAutoEnrichService *autoEnrich = nullptr;
    FilePanelPresenter *panels = nullptr;
    // Shared by every opening of the window.
    LibrarySafetyQueue *safetyQueue = nullptr;
    std::function<void()> startArtworkSearchAfterOptIn;
    std::function<void()> findMissingAlbumArtwork;
    std::function<MacDiagnosticsReport()> diagnosticsReport;
    // Where the Audio CD sheet looks for a disc.
    AudioCDDiscovery audioCD;
    // The clock of the remaining-time lines.
    std::function<Date()> now = &Date::now;
};

} // namespace velmo
