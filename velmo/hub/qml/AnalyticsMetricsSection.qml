import QtQuick
import Velmo.Hub

// Four tiles, two a row: plays, songs, artists and the library's reach, each
// opening its details.
Grid {
    id: grid
    objectName: "analytics.metrics"

    required property MacAnalyticsViewModel page

    columns: 2
    columnSpacing: 16
    rowSpacing: 16

    Repeater {
        model: grid.page.metricTiles
        MacMetricTile {
            required property var modelData
            objectName: "analytics.metric." + modelData.insight
            width: (grid.width - grid.columnSpacing) / 2
            title: modelData.title
            value: modelData.value
            symbol: modelData.symbol
            tint: modelData.tint
            visual: modelData.visual
            action: () => grid.page.openInsight(modelData.insight)
        }
    }
}
