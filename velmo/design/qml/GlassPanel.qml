import QtQuick
import Qt5Compat.GraphicalEffects
import Velmo.Design

// A rounded glass card behind its content: tinted surface, rim light and a
// soft shadow of its shape. Frosted glass blurs the window's backdrop
// (`backdrop`, usually the window's VinylField) under the card.
Item {
    id: panel

    property real cornerRadius: 12
    property bool interactive: false
    property real surfaceOpacity: 1
    property bool moreTransparent: false
    property bool frosted: false
    property Item backdrop: null
    default property alias content: contentItem.data

    implicitWidth: contentItem.childrenRect.width
    implicitHeight: contentItem.childrenRect.height

    GlassPanelStyle {
        id: style
        dark: Theme.dark
        accent: Theme.accent
        surfaceOpacity: panel.surfaceOpacity
        moreTransparent: panel.moreTransparent
        interactive: panel.interactive
    }

    RectangularGlow {
        visible: style.hasShadow
        x: 0
        y: style.shadowOffsetY
        width: panel.width
        height: panel.height
        glowRadius: style.shadowRadius
        spread: 0
        cornerRadius: panel.cornerRadius + glowRadius
        color: style.shadowColor
    }

    Item {
        id: frost
        anchors.fill: parent
        visible: panel.frosted && style.glassMaterial && panel.backdrop !== null
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: frost.width
                height: frost.height
                radius: panel.cornerRadius
            }
        }

        FastBlur {
            anchors.fill: parent
            radius: 48
            source: ShaderEffectSource {
                sourceItem: frost.visible ? panel.backdrop : null
                // Follows the panel's own moves and the backdrop's size.
                sourceRect: frost.visible ? panel.backdropRect(panel.x, panel.y, panel.width, panel.height,
                                                               panel.backdrop.width, panel.backdrop.height)
                                          : Qt.rect(0, 0, 0, 0)
            }
        }
    }

    GlassShape {
        anchors.fill: parent
        part: GlassShape.Surface
        cornerRadius: panel.cornerRadius
        style: style
    }

    Item {
        id: contentItem
        anchors.fill: parent
    }

    GlassShape {
        anchors.fill: parent
        part: GlassShape.Rim
        cornerRadius: panel.cornerRadius
        style: style
    }

    function backdropRect(x, y, width, height, backdropWidth, backdropHeight) {
        const origin = panel.mapToItem(panel.backdrop, 0, 0)
        return Qt.rect(origin.x, origin.y, width, height)
    }
}
