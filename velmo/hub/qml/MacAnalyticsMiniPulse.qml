import QtQuick
import Velmo.Hub

// A series as one line: a count of 0 at 82 % of the height, the largest at
// 18 %; fewer than two counts draw nothing.
Item {
    id: pulse

    required property var values
    required property color tint

    Accessible.ignored: true

    MacAnalyticsDrawing {
        x: -bleed
        y: -bleed
        width: pulse.width + 2 * bleed
        height: pulse.height + 2 * bleed
        bleed: 4
        kind: MacAnalyticsDrawing.MiniPulse
        values: pulse.values
        tint: pulse.tint
    }
}
