import QtQuick
import Velmo.Design
import Velmo.Hub

// A dotted dial around the daily counts' pulse line.
Item {
    id: dial

    required property var values
    required property color tint

    Accessible.ignored: true

    MacAnalyticsDrawing {
        x: -bleed
        y: -bleed
        width: dial.width + 2 * bleed
        height: dial.height + 2 * bleed
        bleed: 2
        kind: MacAnalyticsDrawing.PulseDial
        tint: dial.tint
    }

    Column {
        anchors.centerIn: parent
        spacing: 5

        MacAnalyticsMiniPulse {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76
            height: 32
            values: dial.values
            tint: dial.tint
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "last 14 days"
            textFormat: Text.PlainText
            font.family: Theme.font("caption2", true).family
            font.pixelSize: Theme.font("caption2").pixelSize
            font.weight: Font.DemiBold
            color: Theme.secondaryText
        }
    }
}
