import QtQuick
import QtQuick.Window
import Velmo.Shell

// The mini player: a fixed 470 × 138 window without a title bar, moved by
// dragging its background; as a panel by the tray icon it closes when it
// loses the focus.
Window {
    id: miniPlayer
    objectName: panel ? "mini-player-panel" : "mini-player"
    property bool panel: false
    width: 470
    height: 138
    minimumWidth: 470
    minimumHeight: 138
    maximumWidth: 470
    maximumHeight: 138
    title: "Mini Player"
    flags: (panel ? Qt.Tool : Qt.Window) | Qt.FramelessWindowHint
           | (Windows.miniPlayerOnTop ? Qt.WindowStaysOnTopHint : 0)
    color: Theme.dark ? "#0b0f17" : "#e7e9ed"
    palette.highlight: Theme.accent

    onActiveChanged: {
        if (panel && !active)
            close()
    }

    VinylBackdrop {
        anchors.fill: parent
    }

    MouseArea {
        objectName: "moveArea"
        anchors.fill: parent
        onPressed: miniPlayer.startSystemMove()
    }
}
