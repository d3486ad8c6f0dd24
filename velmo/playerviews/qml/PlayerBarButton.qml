import QtQuick
import QtQuick.Controls
import Velmo.Design

// A borderless symbol button of the player bar: its tooltip shows on hover,
// its name is read out, and it takes the accent when active.
AbstractButton {
    id: button

    property string symbol
    property string tooltip
    property string accessibleName
    property bool active: false
    property real symbolSize: 17
    // The symbol's colour: the accent when active, else the secondary one.
    property color tint: active ? Theme.accent : Theme.secondaryText

    implicitWidth: Math.max(22, icon.implicitWidth + 6)
    implicitHeight: 26
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.delay: 600
    ToolTip.text: tooltip

    background: Rectangle {
        radius: 6
        color: button.down ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.10))
            : button.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)) : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    contentItem: Icon {
        id: icon
        name: button.symbol
        size: button.symbolSize
        color: button.tint
    }
}
