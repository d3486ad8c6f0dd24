import QtQuick
import Qt5Compat.GraphicalEffects
import Velmo.Design

// The Apple Music card: a glow of the tint, five rings round a glowing dot,
// and the card's text with room for its two-line subtitle.
GlassPanel {
    id: card

    property string title
    property string subtitle
    property string action
    property color tint

    readonly property point centre: Qt.point(width * 0.8, height * 0.43)

    height: 180
    cornerRadius: 22
    interactive: true
    moreTransparent: true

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

        RadialGradient {
            objectName: "appleMusicCard.glow"
            anchors.fill: parent
            horizontalOffset: card.width * 0.8 - width / 2
            verticalOffset: card.height * 0.42 - height / 2
            horizontalRadius: Math.max(1, card.width * 0.58)
            verticalRadius: horizontalRadius
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.34) }
                GradientStop { position: 0.5; color: "transparent" }
            }
        }

        Repeater {
            model: 5
            Rectangle {
                objectName: "appleMusicCard.ring" + index
                required property int index
                readonly property real diameter: 86 + 38 * index
                x: card.centre.x - diameter / 2
                y: card.centre.y - diameter / 2
                width: diameter
                height: diameter
                radius: diameter / 2
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.13 - 0.014 * index)
            }
        }

        // The dot's shadow in its own tint.
        RadialGradient {
            x: card.centre.x - 20
            y: card.centre.y - 20
            width: 40
            height: 40
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.82) }
                GradientStop { position: 0.5; color: "transparent" }
            }
        }
        Rectangle {
            objectName: "appleMusicCard.dot"
            x: card.centre.x - 6.5
            y: card.centre.y - 6.5
            width: 13
            height: 13
            radius: 6.5
            color: card.tint
        }
    }

    MacHubCardText {
        title: card.title
        subtitle: card.subtitle
        action: card.action
        tint: card.tint
        titleLines: 0
        subtitleLines: 3
    }
}
