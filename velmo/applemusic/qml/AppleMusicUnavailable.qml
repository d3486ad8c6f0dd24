import QtQuick
import Velmo.Design

// A panel where content is missing: the symbol, the title and what to do.
Column {
    id: panel

    property string symbol
    property string title
    property string description

    topPadding: 34
    bottomPadding: 34
    spacing: 8

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: panel.symbol
        size: 38
        color: Theme.secondaryText
    }
    Text {
        objectName: panel.objectName + ".title"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: panel.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize, bold: true })
        color: Theme.primaryText
    }
    Text {
        objectName: panel.objectName + ".description"
        width: Math.min(parent.width, 520)
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: panel.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("body")
        color: Theme.secondaryText
    }
}
