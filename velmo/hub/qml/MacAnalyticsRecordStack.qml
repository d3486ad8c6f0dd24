import QtQuick
import Velmo.Hub

// Three records fanned out and tilted, the darkest in front.
Item {
    id: stack

    required property color tint

    Accessible.ignored: true

    MacAnalyticsDrawing {
        x: -bleed
        y: -bleed
        width: stack.width + 2 * bleed
        height: stack.height + 2 * bleed
        bleed: 24
        kind: MacAnalyticsDrawing.RecordStack
        tint: stack.tint
    }
}
