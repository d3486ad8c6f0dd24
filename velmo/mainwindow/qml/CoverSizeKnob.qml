import QtQuick

// The cover-size slider's knob: a white disc inset 1 from its box, outlined in
// black at 0.24 with a 1-wide line; the same in light and dark.
Item {
    implicitWidth: 20
    implicitHeight: 20

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: width / 2
        color: "white"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.24)
        antialiasing: true
    }
}
