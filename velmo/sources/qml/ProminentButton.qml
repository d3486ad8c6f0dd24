import QtQuick
import QtQuick.Controls
import Velmo.Design

// The sheet's main action: a button filled with the accent, its text white
// (dark on a light accent, as the dark appearance's accents are); dimmed
// while disabled.
Button {
    id: button

    padding: 7
    leftPadding: 14
    rightPadding: 14
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: button.text
        font: button.font
        color: Theme.accent.hslLightness > 0.62 ? "#12151c" : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 80
        implicitHeight: 26
        radius: 6
        color: button.down ? Qt.darker(Theme.accent, 1.18) : Theme.accent
        border.width: button.visualFocus ? 2 : 0
        border.color: Qt.lighter(Theme.accent, 1.5)
    }
}
