import QtQuick
import Velmo.Design
import Velmo.Hub

// A clear glass card washed with two tints from its top-leading corner; the
// content lies over the wash.
Item {
    id: card

    // The first two are used; one is used twice.
    required property var tints
    required property real cornerRadius
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    GlassPanel {
        anchors.fill: parent
        cornerRadius: card.cornerRadius
        interactive: false
        surfaceOpacity: 0.78
        moreTransparent: true
        frosted: false

        MacAnalyticsDrawing {
            width: card.width
            height: card.height
            kind: MacAnalyticsDrawing.TintedGlass
            tints: card.tints
            cornerRadius: card.cornerRadius
        }
        Item {
            id: holder
            width: card.width
            height: card.height
        }
    }
}
