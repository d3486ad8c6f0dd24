/*
 * Opens the library-info window of a track through the per-track registry, under a kind of its own
 * so that it does not stand in for the track's details window. The constructor makes the model,
 * then the window that shows it.
 */
#include "velmo/tools/mac_track_library_tools_window_controller.h"

#include "velmo/tools/tool_window_services.h"
#include "velmo/tools/track_library_tools_model.h"
#include "velmo/tools/track_window_registry.h"

namespace velmo {

MacTrackLibraryToolsWindowController *MacTrackLibraryToolsWindowController::show(const MacTrack &track)
{
    if (!ToolWindowServices::shared())
        return nullptr;
    // The factory refers to the caller's track and must not be kept beyond this call.
    ToolWindowController *controller = TrackWindowRegistry::shared().show(TrackWindowRegistry::Kind::libraryInfo,
        track.libraryID, TrackWindowRegistry::Reuse::raiseOnly,
        [&track] { return new MacTrackLibraryToolsWindowController(track, {}); });
    // A checked cast: null in, or a controller of another class, gives null.
    return qobject_cast<MacTrackLibraryToolsWindowController *>(controller);
}

MacTrackLibraryToolsWindowController::MacTrackLibraryToolsWindowController(
    const MacTrack &track, std::function<void()> onClose)
{
    this->onClose = std::move(onClose);
    // Dereferenced without a check, so direct construction also needs installed services.
    const ToolWindowServices &services = *ToolWindowServices::shared();
    m_model = new TrackLibraryToolsModel(track, services, this);
    // The appearance callback is optional; without it the default one is used.
    const ToolWindowAppearance appearance = services.appearance ? services.appearance() : ToolWindowAppearance {};
    makeWindow(*services.engine, QStringLiteral("MacTrackLibraryToolsWindow.qml"), m_model,
        {m_model->windowTitle(), {720, 760}, {560, 560}, true}, appearance);
}

} // namespace velmo
