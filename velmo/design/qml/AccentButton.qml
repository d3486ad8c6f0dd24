import QtQuick
import QtQuick.Controls
import Velmo.Design

// A prominent button filled with the accent: a symbol, then its title.
Button {
    id: button

    property string symbol
    property real size: 13

    padding: 8
    leftPadding: 16
    rightPadding: 16
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    readonly property color labelColor: Theme.accent.hslLightness > 0.62 ? "#12151c" : "white"

    contentItem: Row {
        spacing: 6
        Icon {
            visible: button.symbol !== ""
            name: button.symbol !== "" ? button.symbol : "plus"
            size: button.size + 3
            color: button.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: button.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: button.size
            font.weight: Font.DemiBold
            color: button.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        implicitWidth: 80
        implicitHeight: 28
        radius: 7
        color: button.down ? Qt.darker(Theme.accent, 1.18) : Theme.accent
        border.width: button.visualFocus ? 2 : 0
        border.color: Qt.lighter(Theme.accent, 1.5)
    }
}
