import QtQuick
import Velmo.Design
import Velmo.Browse

// The album menu of the library's first album, open over the window's
// field, and the confirmation of its removal beside it.
Item {
    id: page

    required property ContextMenus menus
    required property string albumKey

    VinylField {
        anchors.fill: parent
    }

    ContextMenu {
        id: menu
        objectName: "albumMenu"
        model: page.menus.albumMenu
    }

    // Once the page is in its window.
    Timer {
        interval: 1
        running: true
        onTriggered: {
            if (page.menus.albumMenu.openAlbumKey(page.albumKey)) {
                menu.popupEntries()
                menu.x = 40
                menu.y = 30
            }
        }
    }
}
