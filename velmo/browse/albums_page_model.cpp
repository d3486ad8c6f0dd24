/*
 * Splits the caller's albums between a pinned strip and a grid, and turns clicks on tiles into
 * calls of the caller's actions. A new album list or a change of pins goes through refresh, which
 * fills both tile models from m_albums and applies the stored selection again. Clicks carry only a
 * key, which is looked up in the strip first and then in the grid.
 */
#include "velmo/browse/albums_page_model.h"

#include "velmo/browse/library_page_rules.h"
#include "velmo/library/mac_library.h"

namespace velmo {

AlbumsPageModel::AlbumsPageModel(MacLibrary &library, MacArtworkImageCache *cache, Actions actions, QObject *parent)
    : QObject(parent), m_library(library), m_actions(std::move(actions)), m_pinned(cache), m_grid(cache)
{
    connect(&library, &MacLibrary::pinnedAlbumKeysChanged, this, &AlbumsPageModel::refresh);
}

void AlbumsPageModel::setAlbums(QList<MacAlbum> albums)
{
    m_albums = std::move(albums);
    refresh();
}

void AlbumsPageModel::setSelection(const QSet<QString> &selectedIDs)
{
    m_selection = selectedIDs;
    m_pinned.setSelection(m_selection);
    m_grid.setSelection(m_selection);
}

void AlbumsPageModel::refresh()
{
    QList<MacAlbum> pinned = LibraryPageRules::visiblePinnedAlbums(m_library.pinnedAlbums(), m_albums);
    // The grid is worked out while `pinned` is still intact; the next line moves that list into
    // the strip.
    m_grid.setAlbums(LibraryPageRules::unpinnedAlbums(m_albums, pinned));
    m_pinned.setAlbums(std::move(pinned));
    m_pinned.setSelection(m_selection);
    m_grid.setSelection(m_selection);
}

const MacAlbum *AlbumsPageModel::album(const QString &key) const
{
    const MacAlbum *found = m_pinned.album(key);
    return found ? found : m_grid.album(key);
}

void AlbumsPageModel::select(const QString &albumKey)
{
    // The IDs are gathered before the callback starts, so the pointer is not needed after it and
    // the album is not copied.
    const MacAlbum *found = album(albumKey);
    if (found && m_actions.select)
        m_actions.select(LibraryPageRules::trackIDs(found->tracks));
}

void AlbumsPageModel::activate(const QString &albumKey)
{
    const MacAlbum *found = album(albumKey);
    if (!found)
        return;
    // A copy: the actions change the lists the pointer is into.
    const MacAlbum album = *found;
    if (m_actions.select)
        m_actions.select(LibraryPageRules::trackIDs(album.tracks));
    if (m_actions.openAlbum)
        m_actions.openAlbum(album);
}

void AlbumsPageModel::activateAndPlay(const QString &albumKey)
{
    const MacAlbum *found = album(albumKey);
    if (!found)
        return;
    // Copied before activate, whose actions may replace the lists; the clicked album then plays
    // even if its key is no longer listed.
    const MacAlbum album = *found;
    activate(albumKey);
    if (m_actions.play)
        m_actions.play(album);
}

} // namespace velmo
