import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velmo.App
import Velmo.Design
import Velmo.PlayerViews

// The mini player: a fixed 470 × 138 window without a title bar and with a
// clear background, moved by dragging its background, with its own small
// close and minimise buttons in the top-left corner; on top of other windows
// while "Float Above Other Windows" holds, whichever mini player set it. As
// a panel by the tray icon it closes when it loses the focus. Its content
// once the application hands it its view-model, the vinyl field until then.
Window {
    id: miniPlayer
    objectName: panel ? "mini-player-panel" : "mini-player"
    property bool panel: false
    property MiniPlayerViewModel view: null
    width: 470
    height: 138
    minimumWidth: 470
    minimumHeight: 138
    maximumWidth: 470
    maximumHeight: 138
    title: "Mini Player"
    flags: (panel ? Qt.Tool : Qt.Window) | Qt.FramelessWindowHint
           | (Windows.miniPlayerOnTop ? Qt.WindowStaysOnTopHint : 0)
    color: "transparent"
    palette.highlight: Theme.accent

    onActiveChanged: {
        if (panel && !active)
            close()
    }

    VinylField {
        anchors.fill: parent
        visible: miniPlayer.view === null
    }

    Row {
        objectName: "windowButtons"
        // Over the content, first in the Tab order.
        z: 1
        x: 9
        y: 8
        spacing: 7

        HoverHandler {
            id: buttonsHover
        }

        WindowButton {
            objectName: "windowButtons.close"
            fill: "#ff5f57"
            symbol: "xmark"
            showsSymbol: buttonsHover.hovered
            Accessible.name: "Close"
            onClicked: miniPlayer.close()
        }
        WindowButton {
            objectName: "windowButtons.minimize"
            fill: "#febc2e"
            symbol: "minus"
            showsSymbol: buttonsHover.hovered
            Accessible.name: "Minimize"
            onClicked: miniPlayer.showMinimized()
        }
    }

    // Under the content: presses where no control lies move the window.
    MouseArea {
        objectName: "moveArea"
        anchors.fill: parent
        onPressed: miniPlayer.startSystemMove()
    }

    Loader {
        objectName: "content"
        anchors.fill: parent
        active: miniPlayer.view !== null
        sourceComponent: MacMiniPlayerView {
            view: miniPlayer.view
        }
    }

    // A round window button; its symbol shows while the pointer is over the
    // pair.
    component WindowButton: AbstractButton {
        id: windowButton
        property color fill
        property string symbol
        property bool showsSymbol: false
        width: 12
        height: 12
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button

        background: Rectangle {
            radius: 6
            color: windowButton.down ? Qt.darker(windowButton.fill, 1.2) : windowButton.fill
            border.width: windowButton.visualFocus ? 2 : 0.5
            border.color: windowButton.visualFocus ? Theme.accent : Qt.rgba(0, 0, 0, 0.2)
        }
        contentItem: Icon {
            name: windowButton.symbol
            size: 10
            color: Qt.rgba(0, 0, 0, 0.6)
            visible: windowButton.showsSymbol || windowButton.visualFocus
        }
    }
}
