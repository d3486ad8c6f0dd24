/*
 * Builds the "Add to Playlist" menu entry, whose form depends on whether user playlists exist: a
 * submenu, a plain action, or no entry.
 */
#include "velmo/browse/context_menu_actions.h"

#include "velmo/library/music_library.h"

namespace velmo {

std::optional<ContextMenuEntry> addToPlaylistEntry(MusicLibrary *playlists, const QList<MacTrack> &tracks,
    const QString &symbol, const std::function<void(const QList<MacTrack> &)> &newPlaylistWith)
{
    if (!playlists)
        return std::nullopt;
    if (playlists->userPlaylists().isEmpty()) {
        if (!newPlaylistWith)
            return std::nullopt;
        // The action owns a copy of the tracks, since it runs after this function returns.
        return ContextMenuEntry::action(QStringLiteral("addToPlaylist"), QStringLiteral("Add to Playlist"), symbol,
            [newPlaylistWith, tracks] { newPlaylistWith(tracks); });
    }
    ContextMenuEntry submenu;
    submenu.kind = ContextMenuEntry::Kind::submenu;
    submenu.id = QStringLiteral("addToPlaylist");
    submenu.text = QStringLiteral("Add to Playlist");
    submenu.symbol = symbol;
    QList<QUuid> ids;
    // Titles and ids grow together, so a submenu index picks the matching id.
    for (const Playlist &playlist : playlists->userPlaylists()) {
        submenu.submenuTitles << playlist.name;
        ids << playlist.id;
    }
    // Ids are captured when the menu is built, so later reordering of playlists cannot redirect a
    // choice. The index must lie within them; ContextMenuModel::triggerSubmenu checks it against
    // the titles.
    submenu.runSubmenu = [playlists, ids, tracks](int index) {
        QList<Track> added;
        added.reserve(tracks.size());
        for (const MacTrack &track : tracks)
            added << Track::fromMacTrack(track);
        playlists->addTracks(added, ids[index]);
    };
    return submenu;
}

} // namespace velmo
