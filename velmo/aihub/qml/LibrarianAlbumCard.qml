import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.AIHub

// An album of the librarian's reply: title, artist and count, "Play",
// "Save" and "Open"/"Hide"; while open, its tracks, each playing the album
// from there.
GlassPanel {
    id: card

    required property MacAILibrarianViewModel model
    required property int index
    required property string title
    required property string subtitle
    required property bool expanded
    required property string toggleTitle

    cornerRadius: 16
    interactive: true
    surfaceOpacity: 1
    moreTransparent: true
    implicitHeight: content.implicitHeight + 28

    Column {
        id: content
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10

        Row {
            width: parent.width
            spacing: 12

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - buttons.width - parent.spacing
                spacing: 2
                Text {
                    objectName: "aiLibrarian.album." + card.index + ".title"
                    width: parent.width
                    text: card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font("headline")
                    color: Theme.primaryText
                }
                Text {
                    objectName: "aiLibrarian.album." + card.index + ".subtitle"
                    width: parent.width
                    text: card.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font("caption")
                    color: Theme.secondaryText
                }
            }
            Row {
                id: buttons
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                BorderedButton {
                    objectName: "aiLibrarian.album." + card.index + ".play"
                    text: "Play"
                    onClicked: card.model.playAlbum(card.index)
                }
                BorderedButton {
                    objectName: "aiLibrarian.album." + card.index + ".save"
                    text: "Save"
                    onClicked: card.model.saveAlbum(card.index)
                }
                BorderedButton {
                    objectName: "aiLibrarian.album." + card.index + ".toggle"
                    text: card.toggleTitle
                    onClicked: card.model.toggleAlbum(card.index)
                }
            }
        }

        Column {
            visible: card.expanded
            width: parent.width

            Repeater {
                model: card.expanded ? card.model.openAlbumTracks : null

                delegate: AbstractButton {
                    id: row
                    required property int index
                    required property int number
                    required property string title
                    required property string length

                    objectName: "aiLibrarian.albumRow." + index
                    width: parent.width
                    padding: 0
                    topPadding: 5
                    bottomPadding: 5
                    Accessible.name: title
                    onClicked: card.model.playOpenAlbum(index)

                    background: Rectangle {
                        radius: 6
                        color: row.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
                        border.width: row.visualFocus ? 2 : 0
                        border.color: Theme.accent
                    }
                    contentItem: Row {
                        spacing: 8
                        Text {
                            width: 22
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.number
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            font: Theme.font("caption", true)
                            color: Theme.tertiaryText
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - x - time.width - parent.spacing
                            text: row.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.font("body")
                            color: Theme.primaryText
                        }
                        Text {
                            id: time
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.length
                            textFormat: Text.PlainText
                            font: Theme.font("caption", true)
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }
    }
}
