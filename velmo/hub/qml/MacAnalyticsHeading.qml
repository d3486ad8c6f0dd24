import QtQuick
import Velmo.Design
import Velmo.Hub

// A section's heading: its symbol on a tinted tile, the title and a line
// that explains it.
Row {
    id: heading

    required property string title
    required property string detail
    required property string symbol
    required property color tint

    spacing: 11

    Rectangle {
        width: 34
        height: 34
        radius: 10
        color: Qt.rgba(heading.tint.r, heading.tint.g, heading.tint.b, heading.tint.a * 0.15)

        Icon {
            anchors.centerIn: parent
            name: heading.symbol
            size: Theme.font("subheadline").pixelSize
            font.weight: Font.DemiBold
            color: heading.tint
        }
    }
    Column {
        spacing: 2

        Text {
            text: heading.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title2").pixelSize
            font.weight: Font.Bold
            color: Theme.primaryText
        }
        Text {
            text: heading.detail
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("callout").pixelSize
            color: Theme.secondaryText
        }
    }
}
