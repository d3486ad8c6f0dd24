#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/tools/tool_window_controller.h"

namespace velmo {

class TrackDetailsModel;

// The track details window of one track: one per track, in the per-track
// registry; opening it again shows the open one again and brings it to the
// front. Takes its services from the installed `ToolWindowServices`.
class MacTrackDetailsWindowController : public ToolWindowController {
    Q_OBJECT

public:
    // Nothing while no services are installed.
    static MacTrackDetailsWindowController *show(const MacTrack &track);

    MacTrackDetailsWindowController(const MacTrack &track, std::function<void()> onClose);

    TrackDetailsModel *model() const { return m_model; }

private:
    TrackDetailsModel *m_model = nullptr;
};

} // namespace velmo
