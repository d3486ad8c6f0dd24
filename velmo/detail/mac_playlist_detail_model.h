#pragma once

#include "platform/file_panel_presenter.h"
#include "velmo/artworkmotion/generated_cover_sheet.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/song_list_model.h"
#include "velmo/detail/page_actions_menu_model.h"
#include "velmo/detail/playlist_artwork_chooser.h"
#include "velmo/detail/playlist_page_rules.h"
#include "velmo/detail/playlist_track_menu_model.h"
#include "velmo/library/playlist.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmo {

class DesktopPlayer;
class MacArtworkImageCache;
class MacLibrary;
class MusicLibrary;
class PlaylistCoverGenerator;

// What the playlist page is handed by the main window: the services, the
// window's selection and its actions.
struct MacPlaylistDetailServices {
    MacLibrary *library = nullptr;
    MusicLibrary *playlistLibrary = nullptr;
    DesktopPlayer *player = nullptr;
    // The window's selection of library IDs, read and replaced.
    std::function<QSet<QString>()> selectedIDs;
    std::function<void(QSet<QString>)> setSelectedIDs;
    std::function<void()> back;
    // Deletes the playlist shown and leaves the page.
    std::function<void()> deletePlaylist;
    std::function<void(const QList<MacTrack> &tracks)> send;
    // The row menu's services; none: no row menu.
    const ContextMenuServices *menus = nullptr;
    // The window's file panels; none: "Choose Artwork…" is cancelled at once.
    FilePanelPresenter *panels = nullptr;
    // None: no cover button.
    PlaylistCoverGenerator *coverGenerator = nullptr;
    // None: no covers, the placeholders.
    MacArtworkImageCache *artworkCache = nullptr;
};

// The playlist page: the header of one playlist (stored, Favorites, the
// daily mix or an AI mix) and its songs, which a playlist the user owns lets
// reorder and remove. The rows are the library's songs the playlist names,
// in its order; their marks change by dataChanged, never by a reset. Every
// edit goes to the stored playlist, and the page shows it once the main
// window hands it the new value.
class MacPlaylistDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the playlist page.")
    Q_PROPERTY(QString playlistID READ playlistID NOTIFY playlistChanged)
    Q_PROPERTY(QString name READ name NOTIFY playlistChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY playlistChanged)
    Q_PROPERTY(bool showsSubtitle READ showsSubtitle NOTIFY playlistChanged)
    Q_PROPERTY(QString kindLabel READ kindLabel NOTIFY playlistChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY playlistChanged)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY playlistChanged)
    // The placeholder's seed: the id in upper case, hyphenated.
    Q_PROPERTY(QString seed READ seed NOTIFY playlistChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY playlistChanged)
    Q_PROPERTY(bool hasTracks READ hasTracks NOTIFY playlistChanged)
    Q_PROPERTY(bool isUserPlaylist READ isUserPlaylist NOTIFY playlistChanged)
    Q_PROPERTY(bool showsCoverButton READ showsCoverButton NOTIFY playlistChanged)
    Q_PROPERTY(QString coverButtonTitle READ coverButtonTitle CONSTANT)
    // The generated cover's dialog and alert; none without one.
    Q_PROPERTY(GeneratedCoverSheet *coverSheet READ coverSheet CONSTANT)
    Q_PROPERTY(QString backLabel READ backLabel CONSTANT)
    Q_PROPERTY(SongListModel *tracks READ tracks CONSTANT)
    Q_PROPERTY(PlaylistTrackMenuModel *trackMenu READ trackMenu CONSTANT)
    Q_PROPERTY(PageActionsMenuModel *actionsMenu READ actionsMenu CONSTANT)

public:
    MacPlaylistDetailModel(MacPlaylistDetailServices services, QObject *parent = nullptr);
    ~MacPlaylistDetailModel() override;

    // The playlist as the library serves it now; its songs are looked up
    // again only when it or the library's tracks changed.
    void setPlaylist(const Playlist &playlist);
    // The window left the page: no playlist.
    void reset();
    // The window's selection changed.
    void selectionDidChange();

    const Playlist &playlist() const { return m_playlist; }
    const QList<MacTrack> &rows() const { return m_rows.tracks(); }
    QString playlistID() const { return m_playlist.id.toString(QUuid::WithoutBraces); }
    QString name() const { return m_playlist.name; }
    QString subtitle() const { return m_playlist.subtitle; }
    bool showsSubtitle() const { return !m_playlist.subtitle.isEmpty(); }
    QString kindLabel() const;
    QString summary() const { return m_summary; }
    QString artworkKey() const { return m_artworkKey; }
    QString seed() const;
    QString symbolName() const;
    bool hasTracks() const { return m_rows.count() > 0; }
    bool isUserPlaylist() const { return m_userPlaylist; }
    bool showsCoverButton() const;
    QString coverButtonTitle() const;
    GeneratedCoverSheet *coverSheet() const;
    QString backLabel() const { return QStringLiteral("Playlists"); }
    SongListModel *tracks() { return &m_rows; }
    PlaylistTrackMenuModel *trackMenu() { return m_trackMenu.get(); }
    PageActionsMenuModel *actionsMenu() { return &m_actionsMenu; }
    PlaylistArtworkChooser &artworkChooser() { return m_artworkChooser; }

    Q_INVOKABLE void goBack();
    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();
    Q_INVOKABLE void send();
    Q_INVOKABLE void generateCover();
    Q_INVOKABLE void chooseArtwork();
    Q_INVOKABLE void removeArtwork();
    Q_INVOKABLE void deletePlaylist();
    Q_INVOKABLE void clickRow(int row);
    Q_INVOKABLE void doubleClickRow(int row);
    Q_INVOKABLE void moveUp(int row);
    Q_INVOKABLE void moveDown(int row);
    Q_INVOKABLE void removeFromPlaylist(int row);
    // A text dropped on a row; false: refused, nothing changed.
    Q_INVOKABLE bool dropOnRow(int row, const QString &text);
    // Builds the menu; false when there is none to show.
    Q_INVOKABLE bool openTrackMenu(int row);
    Q_INVOKABLE bool openActionsMenu();

Q_SIGNALS:
    void playlistChanged();

private:
    void refreshDerived();
    // The rows shown, in the order of `tracks`; none unless each of them is
    // shown once.
    std::optional<QList<MacTrack>> rowsInOrder(const QList<Track> &tracks) const;
    // The stored playlist's tracks, or none when the user owns no playlist
    // of this id.
    std::optional<QList<Track>> storedTracks() const;
    void move(const std::optional<PlaylistPageRules::RowMove> &move);
    // A row move asked of the library: the stored playlists' revision it
    // was asked at and the row's track.
    struct PendingMove {
        PlaylistPageRules::RowMove move;
        quint64 userPlaylistsRevision = 0;
        QString libraryID;
    };
    // Whether `playlist` is the one shown (at `shownRevision`) with that
    // move alone.
    bool isPendingMove(
        const PendingMove &pending, const Playlist &playlist, quint64 tracksRevision, quint64 shownRevision) const;

    MacPlaylistDetailServices m_services;
    FilePanelPresenter m_noPanels;
    Playlist m_playlist;
    quint64 m_tracksRevision = 0;
    bool m_userPlaylist = false;
    // The stored playlists' revision when the shown value came.
    quint64 m_userPlaylistsRevision = 0;
    std::optional<PendingMove> m_pendingMove;
    QString m_summary;
    QString m_artworkKey;
    std::unique_ptr<ArtworkKeys> m_keys;
    SongListModel m_rows;
    std::unique_ptr<PlaylistTrackMenuModel> m_trackMenu;
    PageActionsMenuModel m_actionsMenu;
    PlaylistArtworkChooser m_artworkChooser;
};

} // namespace velmo
