import QtQuick
import QtQuick.Controls
import Velmo.Design

// A link in the accent colour.
AbstractButton {
    id: link
    property bool small: false
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 4
    Accessible.role: Accessible.Link
    Accessible.name: text
    contentItem: Text {
        id: label
        text: link.text
        font.family: Theme.font(link.small ? "caption" : "body").family
        font.pixelSize: Theme.font(link.small ? "caption" : "body").pixelSize
        font.underline: link.hovered || link.activeFocus
        color: Theme.accent
    }
}
