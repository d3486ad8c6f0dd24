import QtQuick
import Velmo.Hub

// Faint record grooves behind a card's content, stronger towards the label.
Item {
    id: grooves

    required property color tint

    Accessible.ignored: true

    MacAnalyticsDrawing {
        x: -bleed
        y: -bleed
        width: grooves.width + 2 * bleed
        height: grooves.height + 2 * bleed
        bleed: 1
        kind: MacAnalyticsDrawing.VinylGrooves
        tint: grooves.tint
    }
}
