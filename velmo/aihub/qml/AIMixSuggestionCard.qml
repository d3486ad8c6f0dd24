import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velmo.Design

// A ready-made mix request: its picture under a dark fade, the title with
// its symbol, the subtitle and a chevron. Pressing it starts that mix.
AbstractButton {
    id: card

    required property string title
    required property string subtitle
    required property string symbol
    required property string artwork

    implicitHeight: 176
    height: 176
    padding: 0
    Accessible.name: title
    Accessible.description: subtitle
    opacity: enabled ? 1 : 0.55

    background: null
    contentItem: Item {
        Item {
            id: picture
            anchors.fill: parent
            visible: false
            Image {
                anchors.fill: parent
                source: card.artwork
                fillMode: Image.PreserveAspectCrop
                scale: 1.04
                asynchronous: true
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.88) }
                }
            }
        }
        Rectangle {
            id: shape
            anchors.fill: parent
            radius: 20
            visible: false
        }
        OpacityMask {
            anchors.fill: parent
            source: picture
            maskSource: shape
        }
        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            spacing: 14

            Column {
                width: parent.width - chevron.width - parent.spacing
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
                id: chevron
                anchors.bottom: parent.bottom
                name: "chevron.right"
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
