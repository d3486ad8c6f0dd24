import QtQuick
import Velmo.Design
import Velmo.Browse

// A song's row: cover, title with the current and favourite marks, artist,
// album and duration. Texts from tags are shown as typed.
Item {
    id: row

    required property string title
    required property string artist
    required property string album
    required property string duration
    required property string artworkKey
    required property string seed
    required property bool current
    required property bool favorite

    implicitHeight: 52

    Row {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 12

        ArtworkView {
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            artworkKey: row.artworkKey
            seed: row.seed
            monogramSource: row.album
            cornerRadius: 7
            shadowed: false
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 44 - albumText.width - durationText.width - 3 * content.spacing
            spacing: 2

            Row {
                width: parent.width
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.current
                    name: "speaker.wave.2.fill"
                    size: 14
                    color: Theme.accent
                }
                Text {
                    objectName: "songRow.title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - (row.current ? 20 : 0) - (row.favorite ? 18 : 0))
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    font.weight: row.current ? Font.DemiBold : Font.Normal
                    color: Theme.primaryText
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.favorite
                    name: "heart.fill"
                    size: 11
                    color: Theme.accent
                }
            }
            Text {
                width: parent.width
                text: row.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font("caption")
                color: Theme.secondaryText
            }
        }

        Text {
            id: albumText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 260, content.width / 3)
            text: row.album
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.font("body")
            color: Theme.secondaryText
        }

        Text {
            id: durationText
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            text: row.duration
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            font: Theme.font("body", true)
            color: Theme.tertiaryText
        }
    }
}
