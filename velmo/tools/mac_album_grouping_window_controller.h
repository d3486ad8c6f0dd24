#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/tools/tool_window_controller.h"

#include <QList>

namespace velmo {

class AlbumGroupingModel;
class MacLibrary;

// The album grouping window: one for the application. Opening it again
// closes the open one first and starts afresh from the new tracks.
class MacAlbumGroupingWindowController : public ToolWindowController {
    Q_OBJECT

public:
    // `tracks` is not empty. Nothing while no services are installed.
    static MacAlbumGroupingWindowController *show(const QList<MacTrack> &tracks, MacLibrary &library);
    // The open window's controller, else nullptr.
    static MacAlbumGroupingWindowController *current();

    MacAlbumGroupingWindowController(const QList<MacTrack> &tracks, MacLibrary &library, std::function<void()> onClose);

    AlbumGroupingModel *model() const { return m_model; }

private:
    AlbumGroupingModel *m_model = nullptr;
};

} // namespace velmo
