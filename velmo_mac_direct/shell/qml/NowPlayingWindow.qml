import QtQuick
import QtQuick.Window
import Velmo.Shell

// The now-playing window, made only when opened; its views fill the vinyl
// field.
Window {
    objectName: "now-playing"
    width: 1120
    height: 760
    minimumWidth: 860
    minimumHeight: 620
    title: "Now Playing"
    color: Theme.dark ? "#0b0f17" : "#e7e9ed"
    palette.highlight: Theme.accent

    VinylBackdrop {
        anchors.fill: parent
    }
}
