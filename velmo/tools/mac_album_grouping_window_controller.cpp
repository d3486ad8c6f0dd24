/*
 * Keeps one grouping window for the whole application in a file-wide QPointer. show() closes the
 * old controller, builds a new one and stores it only once its window exists.
 */
#include "velmo/tools/mac_album_grouping_window_controller.h"

#include "velmo/tools/album_grouping_model.h"
#include "velmo/tools/tool_window_services.h"

#include <QPointer>

namespace velmo {

namespace {

// A QPointer, so it turns null by itself if the controller is deleted without running onClose.
QPointer<MacAlbumGroupingWindowController> currentController;

} // namespace

MacAlbumGroupingWindowController *MacAlbumGroupingWindowController::current()
{
    return currentController;
}

MacAlbumGroupingWindowController *MacAlbumGroupingWindowController::show(
    const QList<MacTrack> &tracks, MacLibrary &library)
{
    if (!ToolWindowServices::shared())
        return nullptr;
    if (currentController)
        currentController->close();
    auto *controller = new MacAlbumGroupingWindowController(tracks, library, {});
    // Without a window nothing would ever close this controller, so it is deleted here, before the
    // slot points to it.
    if (!controller->window()) {
        delete controller;
        return nullptr;
    }
    // Empties the slot only while it still holds this controller.
    controller->onClose = [controller] {
        if (currentController == controller)
            currentController = nullptr;
    };
    currentController = controller;
    controller->present();
    return controller;
}

MacAlbumGroupingWindowController::MacAlbumGroupingWindowController(
    const QList<MacTrack> &tracks, MacLibrary &library, std::function<void()> onClose)
{
    this->onClose = std::move(onClose);
    // Dereferenced unchecked: services must be installed before construction, which show() makes
    // sure of.
    const ToolWindowServices &services = *ToolWindowServices::shared();
    // Made before makeWindow(), which hands it to the QML.
    m_model = new AlbumGroupingModel(tracks, library, this);
    const ToolWindowAppearance appearance = services.appearance ? services.appearance() : ToolWindowAppearance {};
    makeWindow(*services.engine, QStringLiteral("MacAlbumGroupingWindow.qml"), m_model,
        {QStringLiteral("Group Album Tracks"), {640, 650}, {520, 500}, false}, appearance);
}

} // namespace velmo
