import QtQuick
import QtQuick.Controls
import Velmo.Design

// A section button of the sidebar: symbol and title, the accent and a glass
// background when it is the section shown; the whole row takes the click.
AbstractButton {
    id: row

    property string symbol
    property bool current: false

    implicitHeight: 36
    leftPadding: 10
    rightPadding: 10
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: current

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

    contentItem: Row {
        spacing: 8

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            name: row.symbol
            size: 15
            color: row.current ? Theme.accent : Theme.primaryText
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            font: Qt.font({ family: Theme.font("body").family, pixelSize: Theme.font("body").pixelSize, weight: row.current ? Font.DemiBold : Font.Normal })
            color: row.current ? Theme.accent : Theme.primaryText
            textFormat: Text.PlainText
        }
    }
}
