import QtQuick
import Velmo.Design

// The text column of a Hub card: title, subtitle and the call to action in
// the card's tint.
Column {
    id: column

    property string title
    property string subtitle
    property string action
    property color tint
    property int titleLines: 1
    property int subtitleLines: 2

    x: 18
    y: 18
    width: Math.min(280, parent.width - 36)
    spacing: 7

    Text {
        objectName: "hubCard.title"
        width: parent.width
        text: column.title
        textFormat: Text.PlainText
        font.pixelSize: Theme.font("title2").pixelSize
        font.weight: Font.Bold
        color: Theme.primaryText
        wrapMode: column.titleLines === 1 ? Text.NoWrap : Text.Wrap
        maximumLineCount: column.titleLines > 0 ? column.titleLines : 1000
        elide: Text.ElideRight
    }
    Text {
        objectName: "hubCard.subtitle"
        width: parent.width
        text: column.subtitle
        textFormat: Text.PlainText
        font: Theme.font("body")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        maximumLineCount: column.subtitleLines
        elide: Text.ElideRight
    }
    Row {
        objectName: "hubCard.action"
        topPadding: 4
        spacing: 6
        Text {
            anchors.verticalCenter: chevron.verticalCenter
            text: column.action
            textFormat: Text.PlainText
            font.pixelSize: Theme.font("subheadline").pixelSize
            font.weight: Font.DemiBold
            color: column.tint
        }
        Icon {
            id: chevron
            name: "chevron.right"
            size: 10
            font.bold: true
            color: column.tint
        }
    }
}
