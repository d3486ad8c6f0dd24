#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/tools/tool_window_controller.h"

namespace velmo {

class TrackLibraryToolsModel;

// The library-info window of one track: one per track, in the per-track
// registry; opening it again only brings the open one to the front, its
// content unchanged. Takes its services from the installed
// `ToolWindowServices`.
class MacTrackLibraryToolsWindowController : public ToolWindowController {
    Q_OBJECT

public:
    // Nothing while no services are installed.
    static MacTrackLibraryToolsWindowController *show(const MacTrack &track);

    MacTrackLibraryToolsWindowController(const MacTrack &track, std::function<void()> onClose);

    TrackLibraryToolsModel *model() const { return m_model; }

private:
    TrackLibraryToolsModel *m_model = nullptr;
};

} // namespace velmo
