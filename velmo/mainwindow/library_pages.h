#pragma once

#include "velmo/browse/albums_page_model.h"
#include "velmo/browse/artist_tiles_model.h"
#include "velmo/browse/playlist_tiles_model.h"
#include "velmo/browse/shelf_page_model.h"
#include "velmo/browse/song_list_model.h"
#include "velmo/mainwindow/main_window_rules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MainWindowModel;

// The main window's library pages: the Shelf, the Albums, Artists, Playlists and Songs
// (also Favorites) models, each handed the list the window computes for it,
// the window's selection and the window's actions. Only the page shown is
// kept up to date; a page's list is read again when it comes on screen.
class LibraryPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window's view makes its pages.")
    Q_PROPERTY(ShelfPageModel *shelf READ shelf CONSTANT)
    Q_PROPERTY(AlbumsPageModel *albums READ albums CONSTANT)
    Q_PROPERTY(ArtistTilesModel *artists READ artists CONSTANT)
    Q_PROPERTY(PlaylistTilesModel *playlists READ playlists CONSTANT)
    Q_PROPERTY(SongListModel *songs READ songs CONSTANT)
    Q_PROPERTY(QString songsTitle READ songsTitle NOTIFY songsTextsChanged)
    Q_PROPERTY(QString songsSubtitle READ songsSubtitle NOTIFY songsTextsChanged)
    Q_PROPERTY(QString songsEmptyTitle READ songsEmptyTitle NOTIFY songsTextsChanged)
    Q_PROPERTY(QString songsEmptyMessage READ songsEmptyMessage NOTIFY songsTextsChanged)
    Q_PROPERTY(QString albumsSubtitle READ albumsSubtitle CONSTANT)
    Q_PROPERTY(QString artistsSubtitle READ artistsSubtitle CONSTANT)
    Q_PROPERTY(QString playlistsSubtitle READ playlistsSubtitle CONSTANT)
public:
    // Without a cache, no covers.
    LibraryPages(MainWindowModel &model, MacArtworkImageCache *cache, QObject *parent = nullptr);

    ShelfPageModel *shelf() { return &m_shelf; }
    AlbumsPageModel *albums() { return &m_albums; }
    ArtistTilesModel *artists() { return &m_artists; }
    PlaylistTilesModel *playlists() { return &m_playlists; }
    SongListModel *songs() { return &m_songs; }
    QString songsTitle() const { return m_songsTexts.title; }
    QString songsSubtitle() const { return m_songsTexts.subtitle; }
    QString songsEmptyTitle() const { return m_songsTexts.emptyTitle; }
    QString songsEmptyMessage() const { return m_songsTexts.emptyMessage; }
    static QString albumsSubtitle();
    static QString artistsSubtitle();
    static QString playlistsSubtitle();

    // Reads the shown page's list again.
    void refresh();

Q_SIGNALS:
    void songsTextsChanged();

private:
    MainWindowModel &m_model;
    ShelfPageModel m_shelf;
    AlbumsPageModel m_albums;
    ArtistTilesModel m_artists;
    PlaylistTilesModel m_playlists;
    SongListModel m_songs;
    SongsPageTexts m_songsTexts;
    // The selection changed while the songs were not shown.
    bool m_songsSelectionStale = false;
};

} // namespace velmo
