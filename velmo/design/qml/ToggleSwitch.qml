import QtQuick
import QtQuick.Controls
import Velmo.Design

// The application's switch: a rounded track in the accent when on, a white
// knob, an optional title on the trailing side, and the accent ring while
// the keyboard is on it.
Switch {
    id: control

    font: Theme.font("body")
    spacing: 8
    opacity: enabled ? 1 : 0.4
    padding: 2

    indicator: Rectangle {
        implicitWidth: 38
        implicitHeight: 22
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Theme.accent : (Theme.dark ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(0, 0, 0, 0.16))
        border.width: control.visualFocus ? 2 : 0
        border.color: control.checked ? Theme.primaryText : Theme.accent
        Behavior on color { ColorAnimation { duration: 120 } }

        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }

    contentItem: Text {
        leftPadding: control.text !== "" ? control.indicator.width + control.spacing : control.indicator.width
        verticalAlignment: Text.AlignVCenter
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.primaryText
    }
}
