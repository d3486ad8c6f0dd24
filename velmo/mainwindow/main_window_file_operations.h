#pragma once

#include "platform/file_panel_presenter.h"
#include "velmo/library/playlist.h"
#include "velmo/mainwindow/main_window_file_panels.h"
#include "velmo/sources/mac_playlist_file_service.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velmo {

class MacLibrary;
class MusicLibrary;

// The main window's file operations: music chosen in a panel goes to the
// library's import; playlist files are read, their music imported, and once
// the import is saved their entries are matched and the playlists made; a
// playlist is exported as extended M3U. Each outcome is one line in the
// library's status. Main thread; file reading and matching run off it.
class MainWindowFileOperations : public QObject, public MainWindowFilePanels {
    Q_OBJECT

public:
    // `showPlaylist` opens the page of a playlist just made, in the Playlists
    // section.
    MainWindowFileOperations(MacLibrary &library, MusicLibrary &playlistLibrary, FilePanelPresenter &panels,
        std::function<void(const Playlist &)> showPlaylist, QObject *parent = nullptr);

    static OpenPanel musicImportPanel();
    static OpenPanel playlistImportPanel();
    static SavePanel exportPanel(const Playlist &playlist);
    // "2 playlists imported · 1 missing file", or the text for nothing made
    // and nothing missing.
    static QString playlistImportOutcome(qsizetype created, qsizetype missing);
    // The chosen export file, ".m3u8" added to a name without an extension.
    static QString exportFilePath(const QString &chosen);

    // Start the operation and return; a panel already open ignores them.
    void presentMusicImportPanel() override;
    void importPlaylists() override;
    void exportPlaylist(const Playlist &playlist) override;

    // The same, awaitable.
    QCoro::Task<> runMusicImport();
    QCoro::Task<> runPlaylistImport();
    QCoro::Task<> runExport(Playlist playlist);
    // Matches the playlists against the library (off the main thread), makes
    // those with a match, shows the first and sets the status.
    QCoro::Task<> finishPlaylistImport(QList<MacPlaylistFileService::Parsed> playlists);

private:
    // Runs an open panel; nothing when it was cancelled or chose nothing.
    QCoro::Task<std::optional<QStringList>> chooseFiles(OpenPanel panel);

    MacLibrary &m_library;
    MusicLibrary &m_playlistLibrary;
    FilePanelPresenter &m_panels;
    std::function<void(const Playlist &)> m_showPlaylist;
    bool m_panelOpen = false;
};

} // namespace velmo
