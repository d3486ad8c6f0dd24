import QtQuick
import Velmo.Design
import Velmo.PlayerViews

// The equalizer pulse: moving, paused, hidden in its place, and no bars.
Item {
    VinylField {
        anchors.fill: parent
    }

    Column {
        anchors.centerIn: parent
        spacing: 18

        Repeater {
            model: [
                {label: "Playing", playing: true, shown: true, bars: 7},
                {label: "Paused", playing: false, shown: true, bars: 7},
                {label: "Hidden", playing: true, shown: false, bars: 7},
                {label: "No bars", playing: true, shown: true, bars: 0},
            ]

            Row {
                required property var modelData
                spacing: 14

                Text {
                    width: 80
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    font: Theme.font("callout")
                    color: Theme.secondaryText
                }
                Rectangle {
                    width: eq.width + 2
                    height: eq.height + 2
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.15)

                    MacEQVisualizer {
                        id: eq
                        x: 1
                        y: 1
                        height: 22
                        barCount: modelData.bars
                        isPlaying: modelData.playing
                        shown: modelData.shown
                    }
                }
            }
        }
    }
}
