import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse

// A library page as the window will show it: covers in a grid under the
// persistent header, with back, an accessory and a trailing button.
Item {
    id: page

    // The window's control surfaces, so the sample's buttons read in dark too.
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.buttonText: Theme.primaryText

    required property ArtworkTileModel tiles
    property int backs: 0
    property int trailing: 0

    // Without the backdrop the header fades the grid through a layer.
    property bool fadeOverBackdrop: true

    VinylField {
        id: field
        anchors.fill: parent
    }

    GridView {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        leftMargin: 30
        rightMargin: 30
        bottomMargin: 30
        cellWidth: 190
        cellHeight: 226
        model: page.tiles
        delegate: Item {
            required property string artworkKey
            required property string seed
            required property string monogramSource
            required property string title
            width: 190
            height: 226
            ArtworkView {
                objectName: "tile"
                x: 8
                y: 8
                width: 170
                height: 170
                artworkKey: parent.artworkKey
                seed: parent.seed
                monogramSource: parent.monogramSource
                cornerRadius: 14
            }
            Text {
                x: 10
                y: 186
                width: 166
                text: parent.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("headline")
                color: Theme.primaryText
            }
        }
    }

    PersistentHeader {
        objectName: "header"
        flickable: grid
        backdrop: page.fadeOverBackdrop ? field : null
        title: "Albums"
        subtitle: "3 albums, sorted by title, from the music on this computer and the shelf you built"
        back: function() { page.backs += 1 }
        trailingTitle: "New Playlist"
        trailingAction: function() { page.trailing += 1 }
        headerAccessory: accessory
    }

    // The host's controls, which the header takes in.
    Row {
        id: accessory
        spacing: 8
        Button {
            objectName: "accessory.sort"
            text: "Sort"
            Accessible.name: text
        }
        Button {
            objectName: "accessory.size"
            text: "Cover Size"
            Accessible.name: text
        }
    }
}
