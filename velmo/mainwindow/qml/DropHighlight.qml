import QtQuick
import Velmo.Design

// Shown while files are dragged over the window: an accent outline inset 18
// from the edges and the hint in the middle. It takes no click and no drop.
Item {
    id: highlight
    objectName: "dropHighlight"
    enabled: false

    Rectangle {
        anchors.fill: parent
        anchors.margins: 18
        radius: 24
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
        border.width: 3
        border.color: Theme.accent
    }

    GlassPanel {
        anchors.centerIn: parent
        width: hint.implicitWidth + 48
        height: hint.implicitHeight + 48
        cornerRadius: 18

        Row {
            id: hint
            anchors.centerIn: parent
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "square.and.arrow.down.fill"
                size: 20
            }

            Text {
                objectName: "dropHighlight.text"
                anchors.verticalCenter: parent.verticalCenter
                text: "Drop music to add it to Velmo"
                font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize, weight: Font.DemiBold })
                color: Theme.primaryText
                textFormat: Text.PlainText
            }
        }
    }
}
