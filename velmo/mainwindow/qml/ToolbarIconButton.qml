import QtQuick
import QtQuick.Controls
import Velmo.Design

// An icon button of the toolbar row, 28 × 30: its help text is its tooltip,
// and its shortcut acts only while the button is shown and enabled.
AbstractButton {
    id: button

    property string symbol
    property string tooltip
    property string accessibleName
    property string accessibleHint
    // Empty: none, or the menu bar's.
    property string shortcut
    signal activated()

    implicitWidth: 28
    implicitHeight: 30
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: accessibleHint
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.delay: 600
    ToolTip.text: tooltip
    onClicked: activated()

    background: Rectangle {
        radius: 7
        color: button.down ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.10))
            : button.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)) : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    contentItem: Icon {
        name: button.symbol
        size: 17
    }

    Shortcut {
        sequence: button.shortcut
        enabled: button.shortcut !== "" && button.enabled && button.visible
        onActivated: button.activated()
    }
}
