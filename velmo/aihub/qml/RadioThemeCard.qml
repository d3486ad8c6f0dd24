import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse

// A theme station's card: its artwork under a dark fade, the title with its
// symbol, the subtitle and a play symbol. Pressing it starts the station.
AbstractButton {
    id: card

    required property string title
    required property string subtitle
    required property string symbol
    required property string artworkKey
    required property string seed

    implicitHeight: 176
    padding: 0
    Accessible.name: title
    Accessible.description: subtitle
    opacity: enabled ? 1 : 0.55

    background: null
    contentItem: Item {
        ArtworkView {
            anchors.fill: parent
            artworkKey: card.artworkKey
            seed: card.seed
            monogramSource: card.seed
            cornerRadius: 20
            borderOpacity: 0
            shadowed: false
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.9) }
            }
        }
        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            spacing: 14

            Column {
                width: parent.width - play.width - parent.spacing
                anchors.bottom: parent.bottom
                spacing: 5
                Row {
                    spacing: 8
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: card.symbol
                        size: Theme.font("title2").pixelSize
                        color: "white"
                    }
                    Text {
                        text: card.title
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("title2").pixelSize
                        font.weight: Font.Bold
                        color: "white"
                    }
                }
                Text {
                    width: parent.width
                    text: card.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("callout").pixelSize
                    color: Qt.rgba(1, 1, 1, 0.78)
                }
            }
            Icon {
                id: play
                anchors.bottom: parent.bottom
                name: "play.fill"
                size: Theme.font("title2").pixelSize
                color: Theme.accent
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
