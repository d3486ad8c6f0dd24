import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Hub

// "Listening pulse": the total of counted listens over record grooves and
// the last days' dial; the whole card opens the listens' details.
AbstractButton {
    id: card
    objectName: "analytics.pulse"

    required property MacAnalyticsViewModel page

    padding: 24
    implicitHeight: Math.max(210, front.implicitHeight + 2 * padding)
    Accessible.name: page.pulseAccessibleName
    onClicked: page.openInsight("totalListens")

    background: MacAnalyticsTintedGlass {
        tints: [MacHubPalette.blue, MacHubPalette.red]
        cornerRadius: 24
        Rectangle {
            width: parent.width
            height: parent.height
            radius: 24
            color: "transparent"
            border.width: card.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }

    contentItem: Item {
        implicitHeight: front.implicitHeight

        MacAnalyticsVinylGrooves {
            width: 250
            height: 250
            anchors.right: parent.right
            anchors.rightMargin: -50
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 12
            tint: MacHubPalette.blue
            Accessible.ignored: true
        }

        Item {
            id: front
            width: parent.width
            anchors.bottom: parent.bottom
            implicitHeight: Math.max(texts.implicitHeight, 132)

            Column {
                id: texts
                anchors.left: parent.left
                anchors.right: dial.left
                anchors.rightMargin: 18
                anchors.bottom: parent.bottom
                spacing: 10

                Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "waveform.path.ecg"
                        size: Theme.font("title2").pixelSize
                        color: MacHubPalette.blue
                    }
                    Text {
                        text: "Listening pulse"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("title2").pixelSize
                        font.weight: Font.Bold
                        color: MacHubPalette.blue
                    }
                }
                Row {
                    spacing: 8
                    Text {
                        id: total
                        objectName: "analytics.pulse.total"
                        text: card.page.totalListensText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 52
                        font.weight: Font.Bold
                        color: Theme.primaryText
                    }
                    Text {
                        anchors.baseline: total.baseline
                        text: card.page.playsWord
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("title3").pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.secondaryText
                    }
                }
                Text {
                    objectName: "analytics.pulse.sentence"
                    width: parent.width
                    text: card.page.pulseSentence
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title3").pixelSize
                    color: Theme.secondaryText
                }
            }

            MacAnalyticsPulseDial {
                id: dial
                width: 132
                height: 132
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                values: card.page.dailyCounts
                tint: MacHubPalette.blue
                Accessible.ignored: true
            }
        }
    }
}
