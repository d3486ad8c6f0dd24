import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Hub

// "Top tracks": the most heard tracks; a row plays the whole ranking from
// itself.
MacAnalyticsTintedGlass {
    id: card
    objectName: "analytics.tracks"

    required property MacAnalyticsViewModel page

    tints: [MacHubPalette.red, MacHubPalette.blue]
    cornerRadius: 22
    implicitHeight: column.implicitHeight + 40

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12

        AnalyticsCardHeader {
            objectName: "analytics.tracks.header"
            width: parent.width
            title: "Top tracks"
            seeAll: () => card.page.openInsight("songsHeard")
        }

        Text {
            objectName: "analytics.tracks.empty"
            visible: card.page.trackRows.length === 0
            width: parent.width
            topPadding: 20
            bottomPadding: 20
            text: "Play some music and your listening story will begin here."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("body").pixelSize
            color: Theme.secondaryText
        }

        Column {
            width: parent.width
            visible: card.page.trackRows.length > 0

            Repeater {
                model: card.page.trackRows
                Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: parent.width

                    AbstractButton {
                        id: row
                        objectName: "analytics.tracks.row." + entry.index
                        width: parent.width
                        topPadding: 7
                        bottomPadding: 7
                        hoverEnabled: true
                        Accessible.name: entry.modelData.title + ", " + entry.modelData.countText
                        onClicked: card.page.playTopTrack(entry.index)
                        background: Rectangle {
                            radius: 8
                            color: Theme.primaryText
                            opacity: row.pressed ? 0.08 : row.hovered ? 0.04 : 0
                            border.width: row.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                        contentItem: Row {
                            spacing: 14
                            AnalyticsRankLabel {
                                anchors.verticalCenter: parent.verticalCenter
                                rank: entry.modelData.rank
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: row.availableWidth - x - count.width - play.width - 2 * parent.spacing
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: entry.modelData.title
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font: Theme.font("headline")
                                    color: Theme.primaryText
                                }
                                Text {
                                    width: parent.width
                                    text: entry.modelData.detail
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font: Theme.font("callout")
                                    color: Theme.secondaryText
                                }
                            }
                            Text {
                                id: count
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData.countText
                                textFormat: Text.PlainText
                                font: Theme.font("callout", true)
                                color: Theme.secondaryText
                            }
                            Icon {
                                id: play
                                anchors.verticalCenter: parent.verticalCenter
                                name: "play.fill"
                                size: Theme.font("caption").pixelSize
                                color: Theme.secondaryText
                            }
                        }
                    }
                    Rectangle {
                        visible: entry.index < card.page.trackRows.length - 1
                        width: parent.width
                        height: 1
                        color: Theme.primaryText
                        opacity: 0.4 * 0.25
                    }
                }
            }
        }
    }
}
