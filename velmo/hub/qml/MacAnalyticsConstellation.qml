import QtQuick
import Velmo.Hub

// Stars at `points` (fractions of the size) joined in order, lit up to
// `count`; the first star is always lit.
Item {
    id: constellation

    required property int count
    required property color tint
    required property var points

    Accessible.ignored: true

    MacAnalyticsDrawing {
        x: -bleed
        y: -bleed
        width: constellation.width + 2 * bleed
        height: constellation.height + 2 * bleed
        bleed: 8
        kind: MacAnalyticsDrawing.Constellation
        count: constellation.count
        points: constellation.points
        tint: constellation.tint
    }
}
