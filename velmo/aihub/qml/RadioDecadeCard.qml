import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse

// A decade station's card: its cover or the era's picture under a dark
// scrim, the "DECADE" caption in the decade's tint, the title and a play
// symbol. One accessible element; pressing it starts the station.
AbstractButton {
    id: card

    required property string title
    required property string artworkKey
    required property color tint
    required property string accessibleName

    implicitHeight: 184
    padding: 0
    Accessible.name: accessibleName
    Accessible.description: "Starts this local station"
    opacity: enabled ? 1 : 0.55

    background: null
    contentItem: Item {
        ArtworkView {
            anchors.fill: parent
            artworkKey: card.artworkKey
            seed: card.title
            monogramSource: card.title
            cornerRadius: 20
            borderOpacity: 0
            shadowed: false
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.22) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.92) }
            }
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            spacing: 5

            Item {
                width: parent.width
                height: Math.max(caption.implicitHeight, play.height)
                Row {
                    id: caption
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "calendar"
                        size: Theme.font("caption").pixelSize
                        color: card.tint
                    }
                    Text {
                        text: "DECADE"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("caption").pixelSize
                        font.weight: Font.Bold
                        color: card.tint
                    }
                }
                Icon {
                    id: play
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "play.fill"
                    size: Theme.font("title3").pixelSize
                    color: "white"
                }
            }
            Text {
                width: parent.width
                text: card.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("title2").pixelSize
                font.weight: Font.Bold
                color: "white"
            }
            Text {
                width: parent.width
                text: "Every track you own"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("callout").pixelSize
                color: Qt.rgba(1, 1, 1, 0.76)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "transparent"
            border.width: card.visualFocus ? 2 : 1
            border.color: card.visualFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.14)
        }
    }
}
