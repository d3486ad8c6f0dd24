import QtQuick
import QtQuick.Controls
import Velmo.Design

// A large quick action of the Shelf: a tinted symbol and a title on glass.
AbstractButton {
    id: action

    property string symbol
    property color tint

    implicitWidth: label.implicitWidth + 32
    implicitHeight: 42
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: GlassPanel {
        cornerRadius: 21
        interactive: true
        surfaceOpacity: 1
        opacity: action.down ? 0.8 : 1
    }
    contentItem: Item {
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 9
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: action.symbol
                size: 17
                color: action.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: action.text
                textFormat: Text.PlainText
                font: Theme.font("headline")
                color: Theme.primaryText
            }
        }
    }
    // Keyboard focus shows as the accent's ring.
    Rectangle {
        anchors.fill: parent
        radius: 21
        color: "transparent"
        visible: action.visualFocus
        border.width: 2
        border.color: Theme.accent
    }
}
