import QtQuick
import Velmo.Design
import Velmo.Hub

// Every analytics component with sample values over the window's field: the
// four tiles (their clicks counted by kind), a heading, each drawing at a few
// sizes and the tinted glass with none, one, two and three tints.
Item {
    id: page
    objectName: "analyticsComponents"

    property var opened: ({})
    readonly property var week: [2, 5, 3, 0, 8, 6, 4, 9, 1, 0, 3, 7, 12, 5]

    function open(kind) {
        const counts = Object.assign({}, opened)
        counts[kind] = (counts[kind] ?? 0) + 1
        opened = counts
    }

    VinylField {
        anchors.fill: parent
    }

    Column {
        x: 30
        y: 30
        width: page.width - 60
        spacing: 24

        Grid {
            id: tiles
            columns: 4
            spacing: 16
            readonly property real tileWidth: (parent.width - 3 * spacing) / 4

            MacMetricTile {
                objectName: "sample.tile.pulse"
                width: tiles.tileWidth
                title: "Total plays"
                value: "1,234"
                symbol: "waveform"
                tint: MacHubPalette.blue
                visual: MacAnalyticsComponents.pulse(page.week)
                action: () => page.open("pulse")
            }
            MacMetricTile {
                objectName: "sample.tile.records"
                width: tiles.tileWidth
                title: "Songs heard"
                value: "312"
                symbol: "music.note.list"
                tint: MacHubPalette.red
                visual: MacAnalyticsComponents.records()
                action: () => page.open("records")
            }
            MacMetricTile {
                objectName: "sample.tile.constellation"
                width: tiles.tileWidth
                title: "Artists heard"
                value: "3"
                symbol: "person.2.fill"
                tint: MacHubPalette.green
                visual: MacAnalyticsComponents.constellation(3)
                action: () => page.open("constellation")
            }
            MacMetricTile {
                objectName: "sample.tile.reach"
                width: tiles.tileWidth
                title: "Library reach"
                value: "42%"
                symbol: "scope"
                tint: MacHubPalette.amber
                visual: MacAnalyticsComponents.reach(0.42)
                action: () => page.open("reach")
            }
        }

        Row {
            spacing: 16

            MacMetricTile {
                objectName: "sample.tile.long"
                width: 230
                title: "A caption far too long for one line of the tile"
                value: "123,456,789,012"
                symbol: "waveform"
                tint: MacHubPalette.slate
                visual: MacAnalyticsComponents.pulse([])
                action: () => page.open("long")
            }
            MacMetricTile {
                objectName: "sample.tile.wide"
                width: 230
                title: "Shrinks to fit"
                value: "12,345,678"
                symbol: "waveform"
                tint: MacHubPalette.blue
                visual: MacAnalyticsComponents.pulse([0, 0, 0])
                action: () => page.open("wide")
            }
            Repeater {
                model: [[], [MacHubPalette.red], [MacHubPalette.red, MacHubPalette.blue],
                    [MacHubPalette.green, MacHubPalette.amber, MacHubPalette.red]]

                MacAnalyticsTintedGlass {
                    required property var modelData
                    required property int index
                    objectName: "sample.glass." + index
                    width: 160
                    height: 210
                    tints: modelData
                    cornerRadius: 22

                    Text {
                        x: 16
                        y: 16
                        text: index + (index === 1 ? " tint" : " tints")
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("headline").pixelSize
                        color: Theme.primaryText
                    }
                }
            }
        }

        Row {
            spacing: 28

            MacAnalyticsHeading {
                title: "Library reach"
                detail: "Tracks that have entered your rotation"
                symbol: "scope"
                tint: MacHubPalette.amber
            }
            MacAnalyticsHeading {
                title: "Library reach"
                detail: "Every collection has a first spin"
                symbol: "scope"
                tint: MacHubPalette.amber
            }
        }

        Row {
            spacing: 28

            MacAnalyticsVinylGrooves {
                width: 250
                height: 250
                tint: MacHubPalette.blue
            }
            MacAnalyticsVinylGrooves {
                width: 120
                height: 120
                tint: MacHubPalette.red
            }
            Column {
                spacing: 16
                MacAnalyticsPulseDial {
                    width: 132
                    height: 132
                    values: page.week
                    tint: MacHubPalette.blue
                }
                MacAnalyticsPulseDial {
                    width: 132
                    height: 132
                    values: []
                    tint: MacHubPalette.red
                }
            }
            Column {
                spacing: 12
                Repeater {
                    model: [[0, 5], [0, 0, 0, 0], [7], page.week]
                    MacAnalyticsMiniPulse {
                        required property var modelData
                        required property int index
                        objectName: "sample.miniPulse." + index
                        width: 150
                        height: 50
                        values: modelData
                        tint: MacHubPalette.green
                    }
                }
            }
            Column {
                spacing: 16
                MacAnalyticsRecordStack {
                    width: 92
                    height: 76
                    tint: MacHubPalette.red
                }
                MacAnalyticsRecordStack {
                    width: 140
                    height: 120
                    tint: MacHubPalette.blue
                }
            }
        }

        Row {
            spacing: 28

            Repeater {
                model: [0, 3, 40]
                MacAnalyticsConstellation {
                    required property int modelData
                    required property int index
                    objectName: "sample.constellation." + index
                    width: 184
                    height: 152
                    count: modelData
                    tint: MacHubPalette.green
                    points: MacAnalyticsComponents.tileConstellation
                }
            }
            Repeater {
                model: [-0.2, 0.5, 0.83, 1.4]
                MacAnalyticsReachDial {
                    required property real modelData
                    width: 120
                    height: 120
                    progress: modelData
                    tint: MacHubPalette.amber
                }
            }
        }
    }
}
