import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.AppleMusic
import Velmo.Browse
import Velmo.MainWindow
import Velmo.PlayerViews

// The main window's content, back to front: the page's backdrop (laid in
// the window's own), the split view of sidebar and detail column, the drop
// highlight, the scan banner and the settings overlay. Files dropped
// anywhere on it are imported; Delete removes the selected songs after a
// confirmation.
Item {
    id: root
    objectName: "mainWindowContent"

    required property MainWindowView view
    // The window's own backdrop (its vinyl field); the page's backdrop lies
    // in it, so that library pages fade their content into one item.
    property Item windowBackdrop: null
    // Makes the settings window; none: the settings panel stays empty.
    property QtObject settingsHost: null
    // The window toolbar: the controls' row over the top of the detail
    // column when they are not in the page header.
    readonly property Item windowToolbar: windowToolbar
    // Opens the album and track menus: openAlbumMenu(key), openTrackMenu(id).
    readonly property Item contextMenus: menuHost.item

    DetailBackdrop {
        id: backdrop
        parent: root.windowBackdrop ?? root
        anchors.fill: parent
        view: root.view
    }

    SplitView {
        id: split
        objectName: "splitView"
        anchors.fill: parent
        Accessible.name: "Library and page"
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 1
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.10)
            containmentMask: Item {
                x: -3
                width: 7
                height: split.height
            }
        }

        Sidebar {
            id: sidebar
            objectName: "sidebar"
            view: root.view
            SplitView.minimumWidth: 190
            SplitView.preferredWidth: 215
            SplitView.maximumWidth: 290
        }

        Item {
            id: detailColumn
            objectName: "detailColumn"
            SplitView.fillWidth: true

            DetailArea {
                id: detail
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: playerBarSlot.top
                // Pages are laid out above the player bar, never under it.
                clip: true
                view: root.view
                controlsRow: controlsRow
                backdrop: root.windowBackdrop ?? backdrop
                toolbarHeight: windowToolbar.height
                onAlbumMenuRequested: (albumKey) => {
                    if (root.contextMenus)
                        root.contextMenus.openAlbumMenu(albumKey)
                }
                onTrackMenuRequested: (libraryID) => {
                    if (root.contextMenus)
                        root.contextMenus.openTrackMenu(libraryID)
                }
            }

            // The player bar's place: empty without its view-model.
            Item {
                id: playerBarSlot
                objectName: "playerBarSlot"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                height: childrenRect.height

                Loader {
                    width: parent.width
                    active: root.view.playerBar !== null && !root.view.showsAppleMusicBar
                    sourceComponent: MacPlayerBar {
                        model: root.view.playerBar
                    }
                }
                Loader {
                    width: parent.width
                    active: root.view.showsAppleMusicBar
                    sourceComponent: MacAppleMusicPlayerBar {
                        model: root.view.appleMusicBar
                    }
                }
            }

            // A trailing row without background; the controls move in when
            // the page header does not hold them.
            Item {
                id: windowToolbar
                objectName: "windowToolbar"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.rightMargin: 20
                width: toolbarSlot.width
                height: 52

                Item {
                    id: toolbarSlot
                    objectName: "windowToolbar.slot"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    // Never wider than the page column: the search field gives
                    // way rather than the row reaching over the sidebar.
                    width: root.view.windowToolbarHasControls
                        ? Math.min(controlsRow.implicitWidth, detailColumn.width - 40) : 0
                    height: controlsRow.implicitHeight
                }

                Binding {
                    target: controlsRow
                    property: "width"
                    value: toolbarSlot.width
                    when: root.view.windowToolbarHasControls
                    restoreMode: Binding.RestoreNone
                }

                Binding {
                    target: controlsRow
                    property: "parent"
                    value: toolbarSlot
                    when: root.view.windowToolbarHasControls
                    restoreMode: Binding.RestoreNone
                }
            }
        }
    }

    // The one row of controls; the page header or the window toolbar holds it.
    ToolbarRow {
        id: controlsRow
        objectName: "toolbarRow"
        view: root.view
        parent: null
    }

    // Local files only: web links and the library's own drags go past it.
    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (!root.view.acceptsDrop(drag.urls)) {
                drag.accepted = false
                return
            }
            root.view.model.isDropTargeted = true
        }
        onExited: root.view.model.isDropTargeted = false
        onDropped: drop => {
            root.view.model.isDropTargeted = false
            root.view.importDroppedItems(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    DropHighlight {
        anchors.fill: parent
        visible: root.view.model.isDropTargeted
    }

    ScanBanner {
        id: scanBanner
        banner: root.view.banner
        anchors.fill: parent
    }

    ImportBanner {
        banner: root.view.importBanner
        anchors.fill: parent
        panelTop: root.view.banner.scanning ? 150 : 18
    }

    // Over the whole window, the menu bar too.
    SettingsOverlay {
        view: root.view
        settingsHost: root.settingsHost
        parent: Overlay.overlay
        anchors.fill: parent
    }

    MainWindowSheets {
        view: root.view
    }

    Loader {
        active: root.view.panels !== null
        sourceComponent: FilePanels {
            panels: root.view.panels
        }
    }

    // A text field that edits takes its own Delete first.
    Shortcut {
        objectName: "deleteShortcut"
        sequences: [StandardKey.Delete]
        onActivated: root.view.removeSelectedSongs()
    }

    Loader {
        id: menuHost
        objectName: "contextMenuHost"
        anchors.fill: parent
        active: root.view.menus !== null
        sourceComponent: ContextMenuHost {
            albumMenu: root.view.menus.albumMenu
            trackMenu: root.view.menus.trackMenu
        }
    }

    Loader {
        active: root.view.menus !== null
        sourceComponent: ConfirmationDialog {
            dialogs: root.view.menus.dialogs
            transientParent: root.Window.window
        }
    }
}
