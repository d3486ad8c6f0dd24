import QtQuick
import QtQuick.Controls
import Velmo.Design

// A borderless symbol button of the Apple Music bar, named for assistive
// technologies.
AbstractButton {
    id: button

    property string symbol
    property real symbolSize: 15
    property color tint: Theme.primaryText

    implicitWidth: Math.max(22, symbolSize + 8)
    implicitHeight: 26
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: button.down ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.10))
            : button.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)) : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    contentItem: Icon {
        name: button.symbol
        size: button.symbolSize
        color: button.tint
    }
}
