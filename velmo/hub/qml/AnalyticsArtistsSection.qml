import QtQuick
import Velmo.Design
import Velmo.Hub

// "Artist orbit": the most heard artists, in a grid of small glass rows.
MacAnalyticsTintedGlass {
    id: card
    objectName: "analytics.artists"

    required property MacAnalyticsViewModel page

    tints: [MacHubPalette.green, MacHubPalette.blue]
    cornerRadius: 22
    implicitHeight: column.implicitHeight + 40

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12

        AnalyticsCardHeader {
            objectName: "analytics.artists.header"
            width: parent.width
            title: "Artist orbit"
            seeAll: () => card.page.openInsight("artistsHeard")
        }

        Text {
            objectName: "analytics.artists.empty"
            visible: card.page.artistRows.length === 0
            width: parent.width
            topPadding: 20
            bottomPadding: 20
            text: "Counted listens will reveal the artists you return to most."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("body").pixelSize
            color: Theme.secondaryText
        }

        Grid {
            id: grid
            visible: card.page.artistRows.length > 0
            width: parent.width
            columns: Math.max(1, Math.floor((width + columnSpacing) / (230 + columnSpacing)))
            columnSpacing: 12
            rowSpacing: 12
            readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns

            Repeater {
                model: card.page.artistRows
                GlassPanel {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "analytics.artists.row." + index
                    width: grid.cellWidth
                    height: content.implicitHeight + 24
                    cornerRadius: 16
                    surfaceOpacity: 0.48
                    moreTransparent: true

                    Row {
                        id: content
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 12
                        AnalyticsRankLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            rank: row.modelData.rank
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - x
                            spacing: 2
                            Text {
                                width: parent.width
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Theme.font("headline")
                                color: Theme.primaryText
                            }
                            Text {
                                text: row.modelData.countText
                                textFormat: Text.PlainText
                                font: Theme.font("caption")
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
            }
        }
    }
}
