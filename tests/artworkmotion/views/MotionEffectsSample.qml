import QtQuick
import Velmo.Design
import Velmo.Browse

// One cover under each texture effect, named below it.
Rectangle {
    id: page

    required property list<string> keys
    required property list<string> names

    color: Theme.dark ? "#0b0f17" : "#e7e9ed"

    Row {
        anchors.centerIn: parent
        spacing: 24

        Repeater {
            model: page.keys.length

            Column {
                required property int index
                spacing: 10

                AnimatedArtwork {
                    objectName: "effects.artwork." + index
                    width: 200
                    height: 200
                    artworkKey: page.keys[index]
                    motionAllowed: true
                    isPlaying: true

                    ArtworkView {
                        anchors.fill: parent
                        artworkKey: page.keys[index]
                        seed: page.names[index]
                        monogramSource: page.names[index]
                        cornerRadius: 16
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.names[index]
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    color: Theme.primaryText
                }
            }
        }
    }
}
