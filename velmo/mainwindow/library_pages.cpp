/*
 * Builds the page models over one window model and passes data both ways: actions in a page call
 * back into the window model, and the window model's signals bring lists and selection down to the
 * page on screen. Lists are handed over only in refresh(), chosen by detailPage(), so a page off
 * screen keeps its old list until a refresh runs while it shows. Selection has its own path, with
 * m_songsSelectionStale remembering a change the songs list has not been told of.
 */
#include "velmo/mainwindow/library_pages.h"

#include "velmo/mainwindow/main_window_model.h"

#include <utility>

namespace velmo {

// The callbacks hold `model` by reference, as m_model does, so the window model must outlive this
// object and its page models.
LibraryPages::LibraryPages(MainWindowModel &model, MacArtworkImageCache *cache, QObject *parent)
    : QObject(parent),
      m_model(model),
      m_shelf(model.library(), model.player(), cache,
          {[&model](const MacAlbum &album) { model.openAlbum(album); }, [&model] { model.importMusic(); },
              [&model](const QList<MacTrack> &tracks) { model.sendTracksToPhone(tracks); }}),
      m_albums(model.library(), cache,
          {[&model](QSet<QString> ids) { model.setSelectedTrackIDs(std::move(ids)); },
              [&model](const MacAlbum &album) { model.openAlbum(album); },
              [&model](const MacAlbum &album) { model.playAlbum(album); }}),
      m_artists(cache, nullptr, [&model](const MacArtistSummary &artist) { model.openArtist(artist); }),
      m_playlists(model.playlistLibrary(), cache,
          {[&model](const Playlist &playlist) { model.openPlaylist(playlist); },
              [&model] { model.startNewPlaylist(); }}),
      m_songs(model.library(), model.player(), cache)
{
    m_songs.setSelection({[&model] { return model.selectedTrackIDs(); },
        [&model](QSet<QString> ids) { model.setSelectedTrackIDs(std::move(ids)); }});
    // The albums model is handed the new ids, while the songs model reads them itself through the
    // getter given to setSelection and only has to hear that they changed.
    connect(&model, &MainWindowModel::selectedTrackIDsChanged, this, [this] {
        const DetailPage page = m_model.detailPage();
        if (page == DetailPage::albums) {
            m_albums.setSelection(m_model.selectedTrackIDs());
            // An album's click selects its tracks; the songs list reads them when shown.
            m_songsSelectionStale = true;
        } else if (page == DetailPage::songs || page == DetailPage::favorites)
            m_songs.selectionDidChange();
        else
            m_songsSelectionStale = true;
    });
    for (const auto signal :
        {&MainWindowModel::contentChanged, &MainWindowModel::searchChanged, &MainWindowModel::albumSortChanged,
            &MainWindowModel::sectionChanged, &MainWindowModel::browseDestinationChanged})
        connect(&model, signal, this, &LibraryPages::refresh);
    // The signal reports later changes only, so the present scale is set once by hand.
    m_shelf.setArtworkScale(model.shelfArtworkScale());
    connect(&model, &MainWindowModel::shelfArtworkScaleChanged, this,
        [this] { m_shelf.setArtworkScale(m_model.shelfArtworkScale()); });
    // The Songs list marks favourites itself; only these pages list them.
    connect(&model, &MainWindowModel::favoritesChanged, this, [this] {
        const DetailPage page = m_model.detailPage();
        if (page == DetailPage::favorites || page == DetailPage::playlists)
            refresh();
    });
    // No signal has announced the page that already shows, so its first list is read here.
    refresh();
}

QString LibraryPages::albumsSubtitle()
{
    return QStringLiteral("Every record in your library.");
}

QString LibraryPages::artistsSubtitle()
{
    return QStringLiteral("Move from an artist into their albums without losing the wider library context.");
}

QString LibraryPages::playlistsSubtitle()
{
    return QStringLiteral("Your saved mixes and hand-built listening sets, together on this computer.");
}

void LibraryPages::refresh()
{
    switch (m_model.detailPage()) {
    case DetailPage::shelf:
        m_shelf.setAlbums(m_model.filteredAlbums());
        break;
    case DetailPage::albums:
        m_albums.setAlbums(m_model.filteredAlbums());
        // Selection changes made while another page showed were not passed to the albums, so they
        // are caught up here, after the new list is in place.
        m_albums.setSelection(m_model.selectedTrackIDs());
        break;
    case DetailPage::artists:
        m_artists.setArtists(m_model.artistList());
        break;
    case DetailPage::playlists:
        m_playlists.setPlaylists(m_model.filteredPlaylists());
        break;
    case DetailPage::songs:
    case DetailPage::favorites: {
        const bool favorites = m_model.detailPage() == DetailPage::favorites;
        m_songs.setTracks(favorites ? m_model.favoriteTracks() : m_model.filteredTracks());
        // Reads and clears the flag in one step. A selection made on Albums sets it; the first
        // refresh on Songs tells the list, after its tracks are set, and the next refresh skips
        // this.
        if (std::exchange(m_songsSelectionStale, false))
            m_songs.selectionDidChange();
        // The four text properties share one signal, so it is sent only when the texts differ, and
        // bindings are not evaluated again for a refresh that leaves the wording alone.
        if (SongsPageTexts texts = m_model.songsPageTexts(); !(texts == m_songsTexts)) {
            m_songsTexts = std::move(texts);
            Q_EMIT songsTextsChanged();
        }
        break;
    }
    default:
        break;
    }
}

} // namespace velmo
