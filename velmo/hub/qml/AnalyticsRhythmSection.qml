import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Hub

// "Listening rhythm": a bar for each of the last days, the busiest the
// tallest; a tap anywhere opens the listens' details.
MacAnalyticsTintedGlass {
    id: card
    objectName: "analytics.rhythm"

    required property MacAnalyticsViewModel page

    tints: [MacHubPalette.red, MacHubPalette.amber]
    cornerRadius: 22
    implicitHeight: column.implicitHeight + 40

    TapHandler {
        onTapped: card.page.openInsight("totalListens")
    }

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 14

        AnalyticsCardHeader {
            width: parent.width
            title: "Listening rhythm"
            caption: "Last 14 days · counted listens"
        }

        Row {
            id: bars
            objectName: "analytics.rhythm.bars"
            width: parent.width
            height: 118
            spacing: 7
            readonly property real barWidth: count > 0 ? (width - (count - 1) * spacing) / count : 0
            readonly property int count: card.page.rhythmBars.length

            Repeater {
                model: card.page.rhythmBars
                Item {
                    id: bar
                    required property var modelData
                    required property int index
                    objectName: "analytics.rhythm.bar." + index
                    width: bars.barWidth
                    height: bars.height
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.tooltip

                    Text {
                        id: weekday
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: bar.modelData.weekday
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("caption2").pixelSize
                        font.weight: Font.Medium
                        color: Theme.secondaryText
                    }
                    Rectangle {
                        objectName: bar.objectName + ".fill"
                        anchors.bottom: weekday.top
                        anchors.bottomMargin: 6
                        width: parent.width
                        height: bar.modelData.height
                        radius: 5
                        color: MacHubPalette.blue
                        opacity: bar.modelData.empty ? 0.18 : 0.86
                    }
                    HoverHandler { id: hover }
                    ToolTip.visible: hover.hovered
                    ToolTip.text: modelData.tooltip
                    ToolTip.delay: 500
                }
            }
        }
    }
}
