import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// The playlist page: the back button, the header (artwork with its badge,
// kind, name, subtitle, summary and actions) and the songs on one glass
// panel, or the empty state. One list for the whole page, so only the rows
// in view are made. Every rule, text and edit is the model's.
Item {
    id: page

    required property MacPlaylistDetailModel model
    // Room left at the top for the window toolbar.
    property real topInset: 0
    readonly property ListView list: list

    readonly property real margin: 30
    // The songs have the keyboard: the cursor's row shows a ring.
    property bool keysFocused: false

    function songKey(event) {
        const songs = page.model.tracks
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            songs.moveCursor(event.key === Qt.Key_Up ? -1 : 1, false)
            if (songs.cursorRow >= 0)
                list.positionViewAtIndex(songs.cursorRow, ListView.Contain)
            event.accepted = true
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && songs.cursorRow >= 0) {
            page.model.doubleClickRow(songs.cursorRow)
            event.accepted = true
        } else if (event.key === Qt.Key_Menu && songs.cursorRow >= 0) {
            if (page.model.openTrackMenu(songs.cursorRow))
                trackMenu.popupEntries()
            event.accepted = true
        }
    }
    readonly property real rowHeight: 52
    readonly property real dividerHeight: 1

    ListView {
        id: list
        objectName: "playlistPage.list"
        anchors.fill: parent
        anchors.topMargin: page.topInset
        clip: true
        leftMargin: page.margin
        rightMargin: page.margin
        bottomMargin: page.margin
        model: page.model.tracks
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        keyNavigationEnabled: false
        currentIndex: -1
        Accessible.name: page.model.name
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            Accessible.name: "Songs"
        }

        readonly property real innerWidth: Math.max(0, width - leftMargin - rightMargin)

        // A header that grows as it lays out keeps a page shown from its top
        // at its top.
        property real shownHeaderHeight: 0
        readonly property real headerHeight: headerItem ? headerItem.height : 0
        onHeaderHeightChanged: {
            const atTop = contentY <= -shownHeaderHeight - topMargin + 1
            shownHeaderHeight = headerHeight
            if (atTop)
                positionViewAtBeginning()
        }

        header: Column {
            width: list.innerWidth
            topPadding: page.margin
            spacing: 28

            Button {
                id: back
                objectName: "playlistPage.back"
                flat: true
                padding: 4
                leftPadding: 2
                text: page.model.backLabel
                Accessible.name: text
                contentItem: Row {
                    spacing: 4
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.left"
                        size: 15
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: back.text
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("body").pixelSize
                        color: Theme.accent
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: "transparent"
                    border.width: back.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
                onClicked: page.model.goBack()
            }

            PlaylistPageHeader {
                width: parent.width
                model: page.model
                onActionsMenuRequested: if (page.model.openActionsMenu()) actionsMenu.popupEntries()
            }

            GlassPanel {
                objectName: "playlistPage.emptyPanel"
                visible: !page.model.hasTracks
                width: parent.width
                height: visible ? Math.max(220, empty.implicitHeight) : 0
                cornerRadius: 18
                surfaceOpacity: 0.58
                moreTransparent: true
                ContentUnavailable {
                    id: empty
                    objectName: "playlistPage.empty"
                    width: parent.width
                    height: Math.max(220, implicitHeight)
                    symbol: "music.note"
                    title: "No songs yet"
                    message: "Add songs from any track's context menu."
                }
            }

            // The songs' keyboard place, after the header's controls in
            // reading order: Up and Down move the selection, Return plays,
            // Menu opens the row's menu. Also the panel's top margin.
            Item {
                id: songKeys
                objectName: "playlistPage.songKeys"
                visible: page.model.hasTracks
                width: parent.width
                height: 8
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: "Songs"
                Accessible.focusable: true
                onActiveFocusChanged: page.keysFocused = activeFocus
                Keys.onPressed: (event) => page.songKey(event)
            }
        }

        footer: Item {
            width: list.innerWidth
            height: page.model.hasTracks ? 8 : 0
        }

        // The songs' glass behind the rows, as far as they are in view (and
        // a little beyond, so that only its real ends show rounded): a panel
        // of ten thousand rows would be a texture no card can hold. The list
        // moves it every frame: its layers are one texture, with room for
        // its shadow, drawn again only when its size changes.
        Item {
            id: songsGlass
            readonly property real firstEdge: -8
            readonly property real lastEdge: list.count * (page.rowHeight + page.dividerHeight) - page.dividerHeight + 8
            readonly property real reach: 64
            readonly property real shade: 24
            readonly property real panelY: Math.max(firstEdge, list.contentY - reach)
            readonly property real panelHeight: Math.max(0, Math.min(lastEdge, list.contentY + list.height + reach) - panelY)
            parent: list.contentItem
            z: -1
            visible: list.count > 0 && panelHeight > 0
            x: -shade
            y: panelY - shade
            width: list.innerWidth + 2 * shade
            height: panelHeight + 2 * shade
            layer.enabled: visible

            GlassPanel {
                objectName: "playlistPage.songs"
                x: songsGlass.shade
                y: songsGlass.shade
                width: list.innerWidth
                height: songsGlass.panelHeight
                cornerRadius: 16
                surfaceOpacity: 0.64
                moreTransparent: true
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property string libraryID
            required property string title
            required property string artist
            required property string album
            required property string duration
            required property string artworkKey
            required property string seed
            required property bool current
            required property bool favorite

            objectName: "playlistRow." + index
            width: list.innerWidth
            height: page.rowHeight + page.dividerHeight
            Accessible.role: Accessible.ListItem
            Accessible.name: title + ", " + artist

            SongRow {
                id: song
                x: 14
                width: parent.width - 28
                height: page.rowHeight
                title: row.title
                artist: row.artist
                album: row.album
                duration: row.duration
                artworkKey: row.artworkKey
                seed: row.seed
                current: row.current
                favorite: row.favorite
            }

            Rectangle {
                objectName: "playlistRow.focusRing"
                visible: page.keysFocused && row.index === page.model.tracks.cursorRow
                x: 6
                width: parent.width - 12
                height: page.rowHeight
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: Theme.accent
            }

            Rectangle {
                visible: row.index < list.count - 1
                x: 72
                y: page.rowHeight
                width: parent.width - 72 - 14
                height: page.dividerHeight
                color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
            }

            LibraryIDDragArea {
                objectName: "playlistRow.mouse"
                anchors.fill: parent
                libraryID: row.libraryID
                dragActions: Qt.MoveAction | Qt.CopyAction
                onPressed: (event) => {
                    if (event.button === Qt.RightButton && page.model.openTrackMenu(row.index))
                        trackMenu.popupEntries()
                }
                onClicked: (event) => {
                    if (event.button === Qt.LeftButton)
                        page.model.clickRow(row.index)
                }
                onDoubleClicked: (event) => {
                    if (event.button === Qt.LeftButton)
                        page.model.doubleClickRow(row.index)
                }
            }

            DropArea {
                objectName: "playlistRow.drop"
                anchors.fill: parent
                onEntered: (drag) => {
                    if (!drag.hasText || !page.model.isUserPlaylist)
                        drag.accepted = false
                }
                onDropped: (drop) => {
                    if (drop.hasText && page.model.dropOnRow(row.index, drop.text))
                        drop.accept(Qt.MoveAction)
                    else
                        drop.accepted = false
                }
            }
        }
    }

    ContextMenu {
        id: trackMenu
        objectName: "playlistPage.trackMenu"
        model: page.model.trackMenu
    }
    ContextMenu {
        id: actionsMenu
        objectName: "playlistPage.actionsMenu"
        model: page.model.actionsMenu
    }
}
