import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Hub

// "Library reach": the share of the library heard, as a figure, a bar and two
// counts, and Rediscover to play the first tracks added; a tap elsewhere on
// the card opens the reach's details.
MacAnalyticsTintedGlass {
    id: card
    objectName: "analytics.reach"

    required property MacAnalyticsViewModel page

    tints: [MacHubPalette.amber, MacHubPalette.green]
    cornerRadius: 22
    implicitHeight: column.implicitHeight + 40

    TapHandler {
        onTapped: card.page.openInsight("libraryReach")
    }

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 16

        Item {
            width: parent.width
            implicitHeight: Math.max(heading.implicitHeight, percent.implicitHeight)
            height: implicitHeight
            MacAnalyticsHeading {
                id: heading
                anchors.left: parent.left
                anchors.right: percent.left
                anchors.rightMargin: 8
                title: "Library reach"
                detail: card.page.reachDetail
                symbol: "scope"
                tint: MacHubPalette.amber
            }
            Text {
                id: percent
                objectName: "analytics.reach.percent"
                anchors.right: parent.right
                anchors.top: parent.top
                text: card.page.reachText
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 34
                font.weight: Font.Bold
                color: Theme.primaryText
            }
        }

        Item {
            objectName: "analytics.reach.bar"
            width: parent.width
            height: 11
            Rectangle {
                width: parent.width
                height: parent.height
                radius: height / 2
                color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.09)
            }
            Rectangle {
                objectName: "analytics.reach.fill"
                width: parent.width * card.page.reachProgress
                height: parent.height
                radius: height / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: MacHubPalette.amber }
                    GradientStop { position: 1; color: MacHubPalette.green }
                }
            }
        }

        Item {
            width: parent.width
            implicitHeight: heard.implicitHeight
            height: implicitHeight
            Text {
                id: heard
                objectName: "analytics.reach.heard"
                text: card.page.heardText
                textFormat: Text.PlainText
                font: Theme.font("caption", true)
                color: Theme.secondaryText
            }
            Text {
                objectName: "analytics.reach.songs"
                anchors.right: parent.right
                text: card.page.songsText
                textFormat: Text.PlainText
                font: Theme.font("caption", true)
                color: Theme.secondaryText
            }
        }

        AbstractButton {
            id: rediscover
            objectName: "analytics.reach.rediscover"
            visible: card.page.hasRediscover
            width: parent.width
            topPadding: 10
            bottomPadding: 10
            hoverEnabled: true
            Accessible.name: "Play Rediscover"
            onClicked: card.page.playRediscover()
            background: GlassPanel {
                cornerRadius: 16
                interactive: true
                surfaceOpacity: 1
                moreTransparent: true
                Rectangle {
                    width: parent.width
                    height: parent.height
                    radius: 16
                    color: "transparent"
                    border.width: rediscover.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
            }
            contentItem: Item {
                implicitHeight: label.implicitHeight
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.counterclockwise"
                        size: Theme.font("subheadline").pixelSize
                        color: MacHubPalette.amber
                    }
                    Text {
                        text: "Play Rediscover"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("subheadline").pixelSize
                        font.weight: Font.DemiBold
                        color: MacHubPalette.amber
                    }
                }
            }
        }
    }
}
