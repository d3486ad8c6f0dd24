import QtQuick
import Velmo.Design
import Velmo.Browse

// The Artists page: a grid of round artist photos with name and counts,
// under the persistent header. A click opens the artist.
Item {
    id: page

    required property ArtistTilesModel model
    property string subtitle
    property Item headerAccessory: null
    property Item backdrop: null
    readonly property GridView grid: grid

    readonly property real padding: 30
    readonly property real columnSpacing: 24
    readonly property real available: Math.max(0, width - 2 * padding)
    readonly property real tileWidth: BrowseStyle.gridCellWidth(available, 172, 230, columnSpacing)

    GridView {
        id: grid
        objectName: "artists.grid"
        anchors.fill: parent
        leftMargin: page.padding
        rightMargin: page.padding - page.columnSpacing
        bottomMargin: page.padding
        cellWidth: page.tileWidth + page.columnSpacing + 0.001
        // Photo, name, two lines of counts, row spacing.
        cellHeight: page.tileWidth + 11 + 20 + 11 + 30 + 28
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        model: page.model
        header: Item {
            width: page.available
            height: page.padding
        }

        delegate: Item {
            id: tile
            required property string name
            required property string counts
            required property string accessibleLabel
            required property string artworkKey
            objectName: "artist." + name
            width: page.tileWidth
            // Only tiles in view ask for their portrait: again when the
            // tile shows another artist or the online switch flips.
            readonly property string portraitLoadKey: name + "|" + page.model.portraitsOnline
            onPortraitLoadKeyChanged: page.model.loadPortrait(name)
            Component.onCompleted: page.model.loadPortrait(name)
            height: column.implicitHeight
            Accessible.role: Accessible.Button
            Accessible.name: accessibleLabel
            Accessible.onPressAction: page.model.open(name)

            Column {
                id: column
                width: parent.width
                spacing: 11

                ArtworkView {
                    width: tile.width
                    height: width
                    artworkKey: tile.artworkKey
                    seed: tile.name
                    monogramSource: tile.name
                    cornerRadius: width / 2
                    borderOpacity: 0.14
                    shadowed: false
                }
                Text {
                    width: tile.width
                    text: tile.name
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title3").pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                Text {
                    width: tile.width
                    text: tile.counts
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: Theme.font("subheadline")
                    color: Theme.secondaryText
                }
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton) {
                        if (page.model.openMenu(tile.name))
                            artistMenu.popupEntries()
                    } else {
                        page.model.open(tile.name)
                    }
                }
            }
        }
    }

    ContextMenu {
        id: artistMenu
        objectName: "artistMenu"
        model: page.model.menu
    }

    PersistentHeader {
        objectName: "persistentHeader"
        flickable: grid
        backdrop: page.backdrop
        title: "Artists"
        subtitle: page.subtitle
        headerAccessory: page.headerAccessory
    }
}
