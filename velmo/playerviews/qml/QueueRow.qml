import QtQuick
import QtQuick.Layouts
import Velmo.Design

// One Up Next row: the number (in the accent for the current track), title
// over artist, and the track's length. Tags are shown as typed.
Item {
    id: row

    required property int index
    required property string number
    required property string title
    required property string artist
    required property string duration
    required property bool current

    implicitHeight: 44
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title + ", " + row.artist

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 8
        color: Theme.accent
        opacity: row.current ? (Theme.dark ? 0.20 : 0.12) : 0
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 16
        spacing: 8

        Text {
            objectName: "queueRow.number"
            Layout.minimumWidth: 30
            horizontalAlignment: Text.AlignRight
            text: row.number
            textFormat: Text.PlainText
            font.family: Theme.font("caption", true).family
            font.pixelSize: Theme.font("caption").pixelSize
            font.weight: Font.DemiBold
            color: row.current ? Theme.accent : Theme.secondaryText
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1

            Text {
                objectName: "queueRow.title"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("body").pixelSize
                font.weight: row.current ? Font.DemiBold : Font.Normal
                color: Theme.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: row.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font("caption")
                color: Theme.secondaryText
            }
        }

        Text {
            objectName: "queueRow.duration"
            text: row.duration
            textFormat: Text.PlainText
            font: Theme.font("caption", true)
            color: Theme.secondaryText
        }
    }
}
