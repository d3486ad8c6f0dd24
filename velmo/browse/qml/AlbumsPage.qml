import QtQuick
import Velmo.Design
import Velmo.Browse

// The Albums page: one grid of album tiles whose header holds the pinned
// strip, under the persistent header.
Item {
    id: page

    required property AlbumsPageModel model
    property string subtitle
    property Item headerAccessory: null
    property Item backdrop: null
    readonly property GridView grid: grid

    signal albumMenuRequested(string albumKey)

    readonly property real padding: 30
    readonly property real columnSpacing: 24
    readonly property real rowSpacing: 28
    readonly property real available: Math.max(0, width - 2 * padding)
    readonly property real tileWidth: BrowseStyle.gridCellWidth(available, 172, 230, columnSpacing)

    AlbumTile {
        id: probe
        visible: false
        width: page.tileWidth
        albumKey: ""
        title: "X"
        artist: "X"
        summary: "X"
        artworkKey: ""
        seed: ""
        monogramSource: ""
        selected: false
    }

    GridView {
        id: grid
        objectName: "albums.grid"
        anchors.fill: parent
        leftMargin: page.padding
        // The last column's spacing lies in the margin.
        rightMargin: page.padding - page.columnSpacing
        bottomMargin: page.padding
        cellWidth: page.tileWidth + page.columnSpacing + 0.001
        cellHeight: probe.implicitHeight + page.rowSpacing
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        model: page.model.albums
        // Tab stops here; arrows move, Return opens, the Menu key opens the
        // album's menu; the tile the keyboard is on wears the ring.
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        Accessible.role: Accessible.List
        Accessible.name: "Albums"
        onActiveFocusChanged: {
            if (activeFocus && currentIndex < 0 && count > 0)
                currentIndex = 0
        }
        onCurrentIndexChanged: {
            if (activeFocus && currentItem)
                page.model.select(currentItem.albumKey)
        }
        Keys.onPressed: (event) => {
            if (!grid.currentItem)
                return
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                page.model.activate(grid.currentItem.albumKey)
                event.accepted = true
            } else if (event.key === Qt.Key_Menu) {
                page.albumMenuRequested(grid.currentItem.albumKey)
                event.accepted = true
            }
        }

        header: Column {
            width: page.available
            topPadding: page.padding
            bottomPadding: pinnedSection.visible ? 24 : 0
            spacing: 14

            Column {
                id: pinnedSection
                objectName: "albums.pinnedSection"
                width: parent.width
                spacing: 14
                visible: page.model.pinned.count > 0

                Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "pin.fill"
                        size: 17
                        color: Theme.secondaryText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Pinned Albums"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("title3").pixelSize
                        font.bold: true
                        color: Theme.secondaryText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }
                ListView {
                    objectName: "mac.albums.pinned"
                    width: parent.width
                    height: 224
                    orientation: ListView.Horizontal
                    spacing: 18
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: pinnedSection.visible ? page.model.pinned : null
                    delegate: AlbumTile {
                        objectName: "pinnedAlbum." + title
                        width: 150
                        onClicked: page.model.select(albumKey)
                        onActivated: page.model.activate(albumKey)
                        onActivatedTwice: page.model.activateAndPlay(albumKey)
                        onMenuRequested: page.albumMenuRequested(albumKey)
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.primaryText
                    opacity: 0.45 * 0.25
                }
            }
        }

        delegate: AlbumTile {
            objectName: "album." + title
            width: page.tileWidth
            focusRing: GridView.isCurrentItem && grid.activeFocus
            onClicked: page.model.select(albumKey)
            onActivated: page.model.activate(albumKey)
            onActivatedTwice: page.model.activateAndPlay(albumKey)
            onMenuRequested: page.albumMenuRequested(albumKey)
        }
    }

    PersistentHeader {
        objectName: "persistentHeader"
        flickable: grid
        backdrop: page.backdrop
        title: "Albums"
        subtitle: page.subtitle
        headerAccessory: page.headerAccessory
    }
}
