import QtQuick
import Velmo.Hub

// A ring filled clockwise from 12 o'clock to `progress` (0 to 1).
Item {
    id: dial

    required property real progress
    required property color tint

    Accessible.ignored: true

    MacAnalyticsDrawing {
        anchors.fill: parent
        kind: MacAnalyticsDrawing.ReachDial
        progress: dial.progress
        tint: dial.tint
    }
}
