import QtQuick
import QtQuick.Controls
import Velmo.Design

// The application's check box: a rounded square filled with the accent and a
// white check mark when on, its title on the trailing side.
CheckBox {
    id: control

    font: Theme.font("body")
    spacing: 8
    opacity: enabled ? 1 : 0.4
    padding: 2

    indicator: Rectangle {
        implicitWidth: 18
        implicitHeight: 18
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 4
        color: control.checked ? Theme.accent : Theme.controlBase
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.accent
            : (Theme.dark ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(0, 0, 0, 0.25))

        Icon {
            anchors.centerIn: parent
            visible: control.checked
            name: "checkmark"
            size: 12
            color: "white"
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.primaryText
        wrapMode: Text.Wrap
    }
}
