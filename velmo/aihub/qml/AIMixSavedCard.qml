import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.AIHub

// A saved AI mix: its cover when it reads as an image, name and subtitle,
// "Play" and "Refresh", and its cover controls.
GlassPanel {
    id: card

    required property int index
    required property string name
    required property string subtitle
    required property string artworkKey
    required property bool hasArtwork
    required property MacAIMixesViewModel screenModel

    objectName: "aiMixes.savedCard." + index
    height: rows.implicitHeight + 28
    cornerRadius: 16
    surfaceOpacity: 1
    moreTransparent: true

    Column {
        id: rows
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10

        Row {
            width: parent.width
            spacing: 12
            ArtworkView {
                visible: card.artworkKey !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 64
                height: 64
                artworkKey: card.artworkKey
                seed: card.name
                monogramSource: card.name
                cornerRadius: 10
                shadowed: false
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - play.width - refresh.width - 2 * parent.spacing
                Text {
                    objectName: "aiMixes.savedName." + card.index
                    width: parent.width
                    text: card.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font("headline")
                    color: Theme.primaryText
                }
                Text {
                    width: parent.width
                    text: card.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font("callout")
                    color: Theme.secondaryText
                }
            }
            BorderedButton {
                id: play
                objectName: "aiMixes.savedPlay." + card.index
                anchors.verticalCenter: parent.verticalCenter
                text: "Play"
                onClicked: card.screenModel.playSaved(card.index)
            }
            BorderedButton {
                id: refresh
                objectName: "aiMixes.savedRefresh." + card.index
                anchors.verticalCenter: parent.verticalCenter
                text: "Refresh"
                enabled: !card.screenModel.working
                onClicked: card.screenModel.refreshSaved(card.index)
            }
        }
        Row {
            spacing: 8
            BorderedButton {
                objectName: "aiMixes.savedCreateCover." + card.index
                text: "Create AI Artwork"
                symbol: "wand.and.stars"
                size: Theme.font("caption").pixelSize
                background.opacity: visualFocus ? 1 : 0
                onClicked: card.screenModel.createSavedCover(card.index)
            }
            BorderedButton {
                objectName: "aiMixes.savedRemoveCover." + card.index
                visible: card.hasArtwork
                text: "Remove Artwork"
                size: Theme.font("caption").pixelSize
                onClicked: card.screenModel.removeSavedArtwork(card.index)
            }
        }
    }
}
