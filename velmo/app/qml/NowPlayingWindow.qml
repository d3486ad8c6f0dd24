import QtQuick
import QtQuick.Window
import Velmo.App
import Velmo.Design
import Velmo.PlayerViews

// The now-playing window, made only when opened; its content once the
// application hands it its view-model, the vinyl field until then.
Window {
    id: window
    objectName: "now-playing"
    width: 1120
    height: 760
    minimumWidth: 860
    minimumHeight: 620
    title: "Now Playing"
    color: Theme.dark ? "#0b0f17" : "#e7e9ed"
    palette.highlight: Theme.accent

    property NowPlayingViewModel view: null

    VinylField {
        anchors.fill: parent
        visible: window.view === null
    }

    Loader {
        objectName: "content"
        anchors.fill: parent
        active: window.view !== null
        sourceComponent: MacNowPlayingView {
            view: window.view
        }
    }
}
