import QtQuick
import Velmo.Design
import Velmo.Browse

// The Playlists page: "New Playlist" at the trailing edge, then the tiles
// (or, without playlists, the empty state), under the persistent header. A
// tile opens its playlist on a click and takes the library ids of songs
// dropped on it as text.
Item {
    id: page

    required property PlaylistTilesModel model
    property string subtitle
    property Item headerAccessory: null
    property Item backdrop: null
    readonly property GridView grid: grid

    readonly property real padding: 30
    readonly property real columnSpacing: 22
    readonly property real available: Math.max(0, width - 2 * padding)
    readonly property real tileWidth: BrowseStyle.gridCellWidth(available, 210, 280, columnSpacing)

    GridView {
        id: grid
        objectName: "playlists.grid"
        anchors.fill: parent
        leftMargin: page.padding
        rightMargin: page.padding - page.columnSpacing
        bottomMargin: page.padding
        cellWidth: page.tileWidth + page.columnSpacing + 0.001
        // Artwork, name, subtitle, row spacing.
        cellHeight: page.tileWidth + 10 + 20 + 10 + 16 + 28
        boundsBehavior: Flickable.StopAtBounds
        model: page.model

        header: Column {
            width: page.available
            topPadding: page.padding
            bottomPadding: 24
            spacing: 24

            Item {
                width: parent.width
                height: newPlaylist.implicitHeight
                AccentButton {
                    id: newPlaylist
                    objectName: "playlists.newPlaylist"
                    anchors.right: parent.right
                    text: "New Playlist"
                    symbol: "plus"
                    size: 14
                    onClicked: page.model.create()
                }
            }
            ContentUnavailable {
                objectName: "playlists.empty"
                visible: page.model.count === 0
                width: parent.width
                height: visible ? Math.max(360, implicitHeight) : 0
                title: "No playlists yet"
                message: "Create a playlist here, or save an AI Mix from the Hub."
                actionTitle: "New Playlist"
                onAction: page.model.create()
            }
        }

        delegate: Item {
            id: tile
            required property string playlistID
            required property string name
            required property string subtitle
            required property string artworkKey
            required property string seed
            required property string symbolName
            objectName: "playlist." + name
            width: page.tileWidth
            height: column.implicitHeight
            Accessible.role: Accessible.Button
            Accessible.name: name
            Accessible.description: subtitle
            Accessible.onPressAction: page.model.open(playlistID)

            Column {
                id: column
                width: parent.width
                spacing: 10

                ArtworkView {
                    width: tile.width
                    height: width
                    artworkKey: tile.artworkKey
                    seed: tile.seed
                    monogramSource: tile.name
                    cornerRadius: 18

                    GlassPanel {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 9
                        width: badge.implicitWidth + 20
                        height: badge.implicitHeight + 20
                        cornerRadius: 14
                        surfaceOpacity: 1
                        moreTransparent: true
                        Icon {
                            id: badge
                            objectName: "playlistBadge." + tile.name
                            x: 10
                            y: 10
                            name: tile.symbolName
                            size: 16
                        }
                    }
                }
                Text {
                    width: tile.width
                    text: tile.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title3").pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                Text {
                    objectName: "playlistSubtitle." + tile.name
                    width: tile.width
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.font("subheadline")
                    color: Theme.secondaryText
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: page.model.open(tile.playlistID)
            }
            // Songs dragged here as their library ids; no highlight.
            DropArea {
                objectName: "playlistDrop." + tile.name
                anchors.fill: parent
                onEntered: (drag) => {
                    if (!drag.hasText)
                        drag.accepted = false
                }
                onDropped: (drop) => {
                    if (drop.hasText && page.model.dropText(tile.playlistID, drop.text))
                        drop.accept(Qt.CopyAction)
                    else
                        drop.accepted = false
                }
            }
        }
    }

    PersistentHeader {
        objectName: "persistentHeader"
        flickable: grid
        backdrop: page.backdrop
        title: "Playlists"
        subtitle: page.subtitle
        headerAccessory: page.headerAccessory
    }
}
