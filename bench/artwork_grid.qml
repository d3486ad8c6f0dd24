import QtQuick
import Velmo.Design
import Velmo.Browse

// The benchmark's page: album covers in a grid under the persistent header.
Item {
    id: page

    required property ArtworkTileModel tiles
    property alias grid: grid

    VinylField {
        id: field
        anchors.fill: parent
    }

    GridView {
        id: grid
        anchors.fill: parent
        leftMargin: 30
        rightMargin: 30
        cellWidth: 220
        cellHeight: 256
        cacheBuffer: 0
        model: page.tiles
        delegate: Item {
            required property string artworkKey
            required property string seed
            required property string monogramSource
            required property string title
            width: 220
            height: 256
            ArtworkView {
                objectName: "tile"
                x: 10
                y: 10
                width: 200
                height: 200
                artworkKey: parent.artworkKey
                seed: parent.seed
                monogramSource: parent.monogramSource
                cornerRadius: 14
            }
            Text {
                x: 12
                y: 218
                width: 196
                text: parent.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("headline")
                color: Theme.primaryText
            }
        }
    }

    PersistentHeader {
        flickable: grid
        backdrop: field
        title: "Albums"
        subtitle: "10000 albums"
    }
}
