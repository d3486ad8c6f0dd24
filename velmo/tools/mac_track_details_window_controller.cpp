/*
 * Opens the details window of a track through the per-track registry, which is given the track's
 * library id and a way to make a controller. The constructor builds the model first, then the
 * window around it.
 */
#include "velmo/tools/mac_track_details_window_controller.h"

#include "velmo/tools/tool_window_services.h"
#include "velmo/tools/track_details_model.h"
#include "velmo/tools/track_window_registry.h"

namespace velmo {

MacTrackDetailsWindowController *MacTrackDetailsWindowController::show(const MacTrack &track)
{
    if (!ToolWindowServices::shared())
        return nullptr;
    // The factory holds the track by reference, so it may only run before this call returns.
    ToolWindowController *controller
        = TrackWindowRegistry::shared().show(TrackWindowRegistry::Kind::details, track.libraryID,
            TrackWindowRegistry::Reuse::showAgain, [&track] { return new MacTrackDetailsWindowController(track, {}); });
    // Gives null for a null controller or one of another class.
    return qobject_cast<MacTrackDetailsWindowController *>(controller);
}

MacTrackDetailsWindowController::MacTrackDetailsWindowController(const MacTrack &track, std::function<void()> onClose)
{
    this->onClose = std::move(onClose);
    // Needs installed services, which show() checks before it gets here.
    const ToolWindowServices &services = *ToolWindowServices::shared();
    m_model = new TrackDetailsModel(track, services, this);
    const ToolWindowAppearance appearance = services.appearance ? services.appearance() : ToolWindowAppearance {};
    // The title comes from the model, so the model has to exist by now.
    makeWindow(*services.engine, QStringLiteral("MacTrackDetailsWindow.qml"), m_model,
        {m_model->windowTitle(), {620, 680}, {500, 520}, true}, appearance);
}

} // namespace velmo
