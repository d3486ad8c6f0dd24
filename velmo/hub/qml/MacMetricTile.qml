import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Hub

// A figure on a tinted glass card with its symbol and a miniature picture;
// a click runs `action`.
Item {
    id: tile

    required property string title
    // Shown as given: the caller formats it.
    required property string value
    required property string symbol
    required property color tint
    required property analyticsMetricVisual visual
    required property var action

    // In the order of the visual's kinds: pulse, constellation, reach, records.
    readonly property list<Component> pictures: [pulsePicture, constellationPicture, reachPicture, recordsPicture]

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    AbstractButton {
        id: button
        objectName: "metricTile.button"

        anchors.fill: parent
        padding: 20
        implicitWidth: 260
        implicitHeight: Math.max(170, symbolTile.height + 14 + 8 + 14 + valueText.height + 14 + titleText.height)
                        + topPadding + bottomPadding
        focusPolicy: Qt.StrongFocus
        Accessible.name: MacAnalyticsComponents.metricTileAccessibleName(tile.title, tile.value)
        onClicked: tile.action()

        background: MacAnalyticsTintedGlass {
            tints: [tile.tint]
            cornerRadius: 22

            Rectangle {
                width: tile.width
                height: tile.height
                radius: 22
                color: button.down ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
                border.width: button.visualFocus ? 2 : 0
                border.color: Theme.accent
            }
        }

        contentItem: Item {
            Loader {
                objectName: "metricTile.picture"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 16
                anchors.rightMargin: 16
                width: 92
                height: 76
                sourceComponent: {
                    const kind = tile.visual.kind
                    return tile.pictures[kind] ?? null
                }
                Accessible.ignored: true
            }

            Rectangle {
                id: symbolTile
                width: 38
                height: 38
                radius: 11
                color: Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, tile.tint.a * 0.15)

                Icon {
                    anchors.centerIn: parent
                    name: tile.symbol
                    size: Theme.font("title3").pixelSize
                    font.weight: Font.DemiBold
                    color: tile.tint
                }
            }
            Text {
                id: valueText
                objectName: "metricTile.value"
                anchors.bottom: titleText.top
                anchors.bottomMargin: 14
                width: parent.width
                // One line at its full size, whatever size the figure shrinks to.
                height: Math.ceil(fullLine.height)
                text: tile.value
                textFormat: Text.PlainText
                font.family: Theme.font("largeTitle", true).family
                font.pixelSize: 38
                font.weight: Font.Bold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.ceil(38 * 0.72)
                maximumLineCount: 1
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                color: Theme.primaryText
            }
            FontMetrics {
                id: fullLine
                font.family: valueText.font.family
                font.pixelSize: 38
                font.weight: Font.Bold
            }
            Text {
                id: titleText
                anchors.bottom: parent.bottom
                width: parent.width
                text: tile.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("callout").pixelSize
                font.weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
                color: Theme.secondaryText
            }
        }
    }

    Component {
        id: pulsePicture
        MacAnalyticsMiniPulse {
            values: tile.visual.values
            tint: tile.tint
        }
    }
    Component {
        id: constellationPicture
        MacAnalyticsConstellation {
            count: tile.visual.count
            tint: tile.tint
            points: MacAnalyticsComponents.tileConstellation
        }
    }
    Component {
        id: reachPicture
        MacAnalyticsReachDial {
            progress: tile.visual.share
            tint: tile.tint
        }
    }
    Component {
        id: recordsPicture
        MacAnalyticsRecordStack {
            tint: tile.tint
        }
    }
}
