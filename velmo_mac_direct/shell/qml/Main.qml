import QtQuick
import QtQuick.Window
import Velmo.Shell

// The main window: the vinyl field under whatever the main window's views
// put over it, in the theme's accent and appearance.
Window {
    id: mainWindow
    objectName: "main"
    width: 1180
    height: 760
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    title: "Velmo"
    color: Theme.dark ? "#0b0f17" : "#e7e9ed"
    palette.highlight: Theme.accent
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText

    VinylBackdrop {
        id: backdrop
        objectName: "backdrop"
        anchors.fill: parent
    }
}
