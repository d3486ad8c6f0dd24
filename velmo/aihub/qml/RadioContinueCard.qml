import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.AIHub

// "Continue listening": resumes the recent station where it stopped.
AbstractButton {
    id: card

    required property MacAIRadioViewModel model

    padding: 18
    implicitHeight: Math.max(60, texts.implicitHeight, 46) + 2 * padding
    Accessible.name: "Continue listening, " + model.recentTitle
    opacity: enabled ? 1 : 0.55

    background: GlassPanel {
        cornerRadius: 20
        interactive: true
        surfaceOpacity: 1
        moreTransparent: true
        Rectangle {
            width: parent.width
            height: parent.height
            radius: 20
            color: "transparent"
            border.width: card.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }
    contentItem: Row {
        spacing: 16
        ArtworkView {
            visible: card.model.recentCoverKey !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 60
            height: 60
            artworkKey: card.model.recentCoverKey
            seed: card.model.recentTitle
            monogramSource: card.model.recentTitle
            cornerRadius: 10
            shadowed: false
        }
        GlassPanel {
            anchors.verticalCenter: parent.verticalCenter
            width: 46
            height: 46
            cornerRadius: 23
            surfaceOpacity: 1
            moreTransparent: true
            Icon {
                anchors.centerIn: parent
                name: "play.fill"
                size: Theme.font("title2").pixelSize
                color: Theme.accent
            }
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - chevron.width - parent.spacing
            spacing: 3
            Text {
                text: "Continue listening"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("caption").pixelSize
                font.weight: Font.DemiBold
                color: Theme.secondaryText
            }
            Text {
                objectName: "aiRadio.recentTitle"
                width: parent.width
                text: card.model.recentTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("title3").pixelSize
                font.weight: Font.Bold
                color: Theme.primaryText
            }
            Text {
                width: parent.width
                text: "Resume locally without repeating songs you've heard"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("caption").pixelSize
                color: Theme.secondaryText
            }
        }
        Icon {
            id: chevron
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            size: 14
            color: Theme.secondaryText
        }
    }
}
