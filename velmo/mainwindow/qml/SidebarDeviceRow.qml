import QtQuick
import QtQuick.Controls
import Velmo.Design

// A Devices entry of the sidebar: symbol, title and a one-line subtitle.
AbstractButton {
    id: row

    property string subtitle
    property string symbol
    property bool current: false

    implicitHeight: Math.max(42, lines.implicitHeight + 8)
    leftPadding: 8
    rightPadding: 8
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: subtitle

    background: Item {
        GlassPanel {
            anchors.fill: parent
            visible: row.current
            cornerRadius: 10
            surfaceOpacity: 0.65
        }

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
            visible: row.visualFocus
        }
    }

    contentItem: Item {
        implicitHeight: lines.implicitHeight

        Icon {
            id: symbolIcon
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            name: row.symbol
            size: 15
            color: row.current ? Theme.accent : Theme.secondaryText
        }

        Column {
            id: lines
            anchors.left: symbolIcon.right
            anchors.leftMargin: 9
            anchors.right: parent.right
            anchors.rightMargin: 2
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            Text {
                width: parent.width
                text: row.text
                font: Qt.font({ family: Theme.font("callout").family, pixelSize: Theme.font("callout").pixelSize, weight: row.current ? Font.DemiBold : Font.Medium })
                color: row.current ? Theme.accent : Theme.primaryText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                objectName: row.objectName + ".subtitle"
                width: parent.width
                text: row.subtitle
                font: Theme.font("caption2")
                color: Theme.secondaryText
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }
    }
}
