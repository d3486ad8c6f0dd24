#pragma once

#include "velmo/library/playlist.h"

namespace velmo {

// The main window's file panels: choosing music to import, importing playlist
// files, exporting a playlist. Until the panels exist nothing is shown and
// nothing changes.
class MainWindowFilePanels {
public:
    virtual ~MainWindowFilePanels() = default;

    virtual void presentMusicImportPanel() { }
    virtual void importPlaylists() { }
    virtual void exportPlaylist(const Playlist &playlist) { Q_UNUSED(playlist); }
};

} // namespace velmo
