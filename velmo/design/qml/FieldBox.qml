import QtQuick
import QtQuick.Controls
import Velmo.Design

// The application's text field: the theme's fill, text and placeholder
// colours in both appearances, and the accent ring while it has the focus.
TextField {
    id: field

    selectByMouse: true
    leftPadding: 10
    rightPadding: 10
    font: Theme.font("body")
    color: Theme.primaryText
    placeholderTextColor: Theme.tertiaryText
    selectionColor: Theme.accent
    selectedTextColor: Theme.accent.hslLightness > 0.62 ? "#12151c" : "white"
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 30
        radius: 6
        color: Theme.controlBase
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.accent : (Theme.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.18))
    }
}
