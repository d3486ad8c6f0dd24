import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse

// An artist station's card on glass: the station's cover when it has one,
// the radio symbol and "<name> Radio". Pressing it starts the station.
AbstractButton {
    id: card

    required property string title
    required property string coverKey
    // As tall as a card with a cover, with or without one.
    property bool reservesCover: false

    padding: 14
    implicitHeight: Math.max(coverKey !== "" || reservesCover ? 40 : 0, label.implicitHeight) + 2 * padding
    Accessible.name: title
    opacity: enabled ? 1 : 0.55

    background: GlassPanel {
        cornerRadius: 16
        interactive: true
        surfaceOpacity: 1
        moreTransparent: true
        Rectangle {
            width: parent.width
            height: parent.height
            radius: 16
            color: "transparent"
            border.width: card.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }
    contentItem: Row {
        spacing: 8
        ArtworkView {
            visible: card.coverKey !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            artworkKey: card.coverKey
            seed: card.title
            monogramSource: card.title
            cornerRadius: 8
            shadowed: false
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "dot.radiowaves.left.and.right"
            size: 16
            color: Theme.accent
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x
            text: card.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("body").pixelSize
            color: Theme.primaryText
        }
    }
}
