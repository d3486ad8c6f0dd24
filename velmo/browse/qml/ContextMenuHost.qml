import QtQuick
import Velmo.Browse

// Answers the pages' context-menu requests: builds the album or track menu
// for what was clicked and pops it up at the mouse. Lies over its window's
// content and takes no input itself.
Item {
    id: host

    required property AlbumMenuModel albumMenu
    required property TrackMenuModel trackMenu

    function openAlbumMenu(albumKey) {
        if (host.albumMenu.openAlbumKey(albumKey))
            albumPopup.popupEntries()
    }

    function openTrackMenu(libraryID) {
        if (host.trackMenu.openLibraryID(libraryID))
            trackPopup.popupEntries()
    }

    ContextMenu {
        id: albumPopup
        objectName: "albumMenu"
        model: host.albumMenu
    }

    ContextMenu {
        id: trackPopup
        objectName: "trackMenu"
        model: host.trackMenu
    }
}
