import QtQuick
import QtQuick.Controls
import Velmo.Design

// A plain bordered button: a grey fill, a symbol and an optional title.
Button {
    id: button

    property string symbol
    property real size: 13
    // The help shown on hover; also the accessible name of an icon-only button.
    property string help
    // The title's and symbol's colour (a destructive action's red).
    property color labelColor: Theme.primaryText

    padding: 6
    leftPadding: text === "" ? 6 : 14
    rightPadding: text === "" ? 6 : 14
    opacity: enabled ? 1 : 0.4
    hoverEnabled: true
    Accessible.name: text !== "" ? text : help
    ToolTip.visible: help !== "" && hovered
    ToolTip.text: help
    ToolTip.delay: 600

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.symbol !== ""
                name: button.symbol !== "" ? button.symbol : "plus"
                size: button.size + 3
                color: button.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.text !== ""
                text: button.text
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: button.size
                font.weight: Font.DemiBold
                color: button.labelColor
            }
        }
    }
    background: Rectangle {
        radius: 7
        color: button.down ? Qt.rgba(0.5, 0.5, 0.5, 0.34) : Qt.rgba(0.5, 0.5, 0.5, button.hovered ? 0.26 : 0.18)
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
