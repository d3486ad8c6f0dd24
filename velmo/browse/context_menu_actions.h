#pragma once

#include "velmo/browse/context_menu_model.h"
#include "velmo/browse/mac_now_playing_share_card_data.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_track.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmo {

class DesktopPlayer;
class FileRevealer;
class MacLibrary;
class MusicLibrary;
class RemovalConfirmation;

// The windows and sheets of later subsystems that the context menus open, in
// one place: each is set by the subsystem that brings it. A menu item whose
// action is not set is not shown.
struct ContextMenuActions {
    // The track's details window, one per track.
    std::function<void(const MacTrack &track)> showTrackDetails;
    // The track's library-info window, one per track.
    std::function<void(const MacTrack &track)> editLibraryInfo;
    // The album-grouping window for these tracks (never empty); there is one
    // for the application, so an open one closes first.
    std::function<void(const QList<MacTrack> &tracks)> openAlbumGrouping;
    // The New Playlist sheet with these tracks waiting to be added to the
    // playlist it makes.
    std::function<void(const QList<MacTrack> &tracks)> newPlaylistWith;
    // The artwork search sheet for the album.
    std::function<void(const MacAlbum &album)> findAlbumArtwork;
    // The share composer for a card.
    std::function<void(const MacNowPlayingShareCardData &card)> composeShare;
    // The artist's page in Apple Music; the album and song are hints.
    std::function<void(const QString &artist, const std::optional<QString> &album, const std::optional<QString> &song)>
        openAppleMusicArtist;
};

// What the context menus act on; the services outlive the menus.
struct ContextMenuServices {
    MacLibrary *library = nullptr;
    MusicLibrary *playlistLibrary = nullptr;
    DesktopPlayer *player = nullptr;
    RemovalConfirmation *removal = nullptr;
    FileRevealer *revealer = nullptr;
    // The share card's accent: the theme's current one, in both appearances.
    std::function<AppearanceColor()> accent;
    ContextMenuActions actions;
};

// The Apple Music artist link: its text and symbol; it is disabled for a
// placeholder name (`ArtistLinkMatching::isPlaceholderName`).
inline const QString kAppleMusicArtistLinkText = QStringLiteral("View Artist in Apple Music");
inline const QString kAppleMusicArtistLinkSymbol = QStringLiteral("music.mic");

// "Add to Playlist": a submenu of the user's playlists, by name, each adding
// `tracks` in order. Without a user playlist, an item opening the New
// Playlist sheet with the tracks waiting, where `newPlaylistWith` is set.
std::optional<ContextMenuEntry> addToPlaylistEntry(MusicLibrary *playlists, const QList<MacTrack> &tracks,
    const QString &symbol, const std::function<void(const QList<MacTrack> &)> &newPlaylistWith);

} // namespace velmo
