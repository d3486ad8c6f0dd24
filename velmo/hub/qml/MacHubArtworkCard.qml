import QtQuick
import Qt5Compat.GraphicalEffects
import Velmo.Design

// A Hub card with a picture: the picture fading out towards the text on the
// leading side, a wash of the card's tint, and the title, the subtitle and
// the call to action.
GlassPanel {
    id: card

    // A picture among the module's assets ("hub-mixes").
    property string assetName
    property string title
    property string subtitle
    property string action
    property color tint

    height: 180
    cornerRadius: 22
    interactive: true
    moreTransparent: true
    clip: true

    Item {
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: card.width
                height: card.height
                radius: card.cornerRadius
            }
        }

        Image {
            id: picture
            objectName: "hubCard.picture"
            anchors.fill: parent
            source: card.assetName ? Qt.resolvedUrl("assets/" + card.assetName + ".png") : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: false
        }
        // Clear at the leading edge, where the text sits.
        LinearGradient {
            id: fade
            anchors.fill: parent
            start: Qt.point(0, 0)
            end: Qt.point(width, 0)
            visible: false
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.42; color: Qt.rgba(0, 0, 0, 0.28) }
                GradientStop { position: 1; color: "black" }
            }
        }
        OpacityMask {
            anchors.fill: parent
            source: picture
            maskSource: fade
            opacity: 0.46
        }
        // The wash runs from the top-leading to the bottom-trailing corner.
        LinearGradient {
            anchors.fill: parent
            start: Qt.point(0, 0)
            end: Qt.point(width, height)
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.16) }
                GradientStop { position: 0.5; color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.08) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    MacHubCardText {
        title: card.title
        subtitle: card.subtitle
        action: card.action
        tint: card.tint
        subtitleLines: 2
        titleLines: 1
    }
}
