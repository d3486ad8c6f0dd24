import QtQuick
import QtQuick.Controls
import Velmo.Design

// A starter of the librarian: its text and a symbol that tells whether it
// asks at once or fills the field with a template first.
AbstractButton {
    id: card

    required property string title
    required property string symbol
    required property string accessibleHint

    padding: 18
    implicitHeight: Math.max(86, label.implicitHeight + topPadding + bottomPadding)
    Accessible.name: title
    Accessible.description: accessibleHint

    background: GlassPanel {
        cornerRadius: 18
        interactive: true
        surfaceOpacity: 1
        moreTransparent: true

        Rectangle {
            width: card.width
            height: card.height
            radius: 18
            color: card.down ? Qt.rgba(0.5, 0.5, 0.5, 0.16) : card.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent"
            border.width: card.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }
    contentItem: Item {
        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14

            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - mark.width - parent.spacing
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("headline").pixelSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Icon {
                id: mark
                anchors.verticalCenter: parent.verticalCenter
                name: card.symbol
                size: Theme.font("title3").pixelSize
                font.bold: true
                color: Theme.accent
                Accessible.ignored: true
            }
        }
    }
}
