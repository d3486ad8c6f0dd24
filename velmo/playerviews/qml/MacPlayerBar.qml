import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Browse
import Velmo.PlayerViews

// The main window's transport bar: a glass capsule at most 840 wide and 50
// high holding the transport, the current track (it opens Now Playing), the
// progress, Up Next, the mini player and the volume. Space belongs to the
// menu's "Play or Pause", so the bar adds no shortcut of its own.
Item {
    id: bar
    objectName: "playerBar"

    required property PlayerViewModel model
    // The Up Next popover is open.
    property bool showingQueue: false

    implicitHeight: 50
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Player"

    Component.onCompleted: {
        if (showingQueue)
            queuePopup.open()
    }
    onShowingQueueChanged: {
        if (showingQueue)
            queuePopup.open()
        else
            queuePopup.close()
    }

    GlassPanel {
        id: capsule
        objectName: "playerBar.capsule"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(840, bar.width - 28)
        height: 50
        cornerRadius: 25
        interactive: true
        surfaceOpacity: 0.92

        RowLayout {
            id: content
            x: 14
            width: capsule.width - 28
            height: capsule.height
            spacing: 12

            Row {
                objectName: "playerBar.transport"
                Layout.alignment: Qt.AlignVCenter
                leftPadding: 2
                rightPadding: 2
                spacing: 8

                PlayerBarButton {
                    objectName: "playerBar.shuffle"
                    symbol: bar.model.shuffleSymbol
                    active: bar.model.shuffleActive
                    tooltip: bar.model.shuffleTooltip
                    accessibleName: bar.model.shuffleTooltip
                    onClicked: bar.model.toggleShuffle()
                }
                PlayerBarButton {
                    objectName: "playerBar.previous"
                    symbol: "backward.fill"
                    accessibleName: "Previous"
                    active: false
                    onClicked: bar.model.previous()
                }
                PlayerBarButton {
                    objectName: "playerBar.playPause"
                    symbol: bar.model.playPauseSymbol
                    symbolSize: 22
                    active: true
                    enabled: bar.model.hasTrack
                    accessibleName: bar.model.isPlaying ? "Pause" : "Play"
                    onClicked: bar.model.togglePlayPause()
                }
                PlayerBarButton {
                    objectName: "playerBar.next"
                    symbol: "forward.fill"
                    accessibleName: "Next"
                    onClicked: bar.model.next()
                }
                PlayerBarButton {
                    objectName: "playerBar.repeat"
                    symbol: bar.model.repeatSymbol
                    active: bar.model.repeatActive
                    tooltip: bar.model.repeatTooltip
                    accessibleName: bar.model.repeatTooltip
                    onClicked: bar.model.cycleRepeatMode()
                }
            }

            AbstractButton {
                id: trackButton
                objectName: "playerBar.track"
                Layout.alignment: Qt.AlignVCenter
                // The hint is shown whole rather than cut at 214.
                implicitWidth: bar.model.hasTrack ? 216 : Math.max(214, placeholder.implicitWidth)
                implicitHeight: 40
                enabled: bar.model.hasTrack
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: bar.model.hasTrack ? "Now Playing: " + bar.model.title
                    : "Choose an album or double-click a song"
                onClicked: bar.model.showNowPlaying()

                background: Rectangle {
                    radius: 8
                    color: trackButton.hovered && trackButton.enabled
                        ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)) : "transparent"
                    border.width: trackButton.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }

                contentItem: Item {
                    Row {
                        id: placeholder
                        objectName: "playerBar.placeholder"
                        visible: !bar.model.hasTrack
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 9

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "waveform"
                            size: Theme.font("title3").pixelSize + 2
                            color: Theme.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Choose an album or double-click a song"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.font("callout")
                            color: Theme.secondaryText
                        }
                    }

                    Row {
                        visible: bar.model.hasTrack
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10

                        ArtworkView {
                            objectName: "playerBar.artwork"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            height: 36
                            artworkKey: bar.model.artworkKey
                            seed: bar.model.artworkSeed
                            monogramSource: bar.model.album
                            cornerRadius: 7
                            shadowed: false
                        }

                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 170
                            spacing: 2

                            Text {
                                objectName: "playerBar.title"
                                width: parent.width
                                text: bar.model.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.font("callout").pixelSize
                                font.weight: Font.DemiBold
                                color: Theme.primaryText
                            }
                            Row {
                                width: parent.width
                                spacing: 4

                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: bar.model.statusSymbol !== ""
                                    name: visible ? bar.model.statusSymbol : "waveform"
                                    size: 11
                                    color: Theme.accent
                                }
                                Text {
                                    objectName: "playerBar.status"
                                    width: parent.width - (bar.model.statusSymbol !== "" ? 15 : 0)
                                    text: bar.model.statusText
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: Theme.font("caption")
                                    color: bar.model.statusTone === "error" ? "#e5484d"
                                        : bar.model.statusTone === "accent" ? Theme.accent : Theme.secondaryText
                                }
                            }
                        }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: {
                        if (bar.model.openTrackMenu())
                            trackMenu.popup()
                    }
                }

                Menu {
                    id: trackMenu
                    objectName: "playerBar.trackMenu"
                    palette.highlight: Theme.accent
                    palette.highlightedText: "white"
                    palette.windowText: Theme.primaryText
                    palette.text: Theme.primaryText
                    palette.button: Theme.controlButton
                    palette.window: Theme.controlWindow
                    palette.base: Theme.controlBase

                    MenuItem {
                        objectName: "playerBar.trackMenu.removeFromLibrary"
                        text: "Remove from Library"
                        palette.text: "#e5484d"
                        palette.windowText: "#e5484d"
                        onTriggered: bar.model.removeMenuTrackFromLibrary()
                    }
                }
            }

            RowLayout {
                objectName: "playerBar.progress"
                Layout.alignment: Qt.AlignVCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 300
                spacing: 7

                Text {
                    objectName: "playerBar.elapsed"
                    text: bar.model.elapsedText
                    textFormat: Text.PlainText
                    font: Theme.font("caption2", true)
                    color: Theme.secondaryText
                    Accessible.name: "Elapsed " + text
                }
                PlayerSlider {
                    id: progress
                    objectName: "playerBar.progressSlider"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 110
                    Layout.preferredWidth: 170
                    Layout.maximumWidth: 210
                    to: bar.model.progressMaximum
                    source: bar.model.elapsed
                    Accessible.name: "Playback Position"
                    onMoved: bar.model.seek(value)
                }
                Text {
                    objectName: "playerBar.remaining"
                    text: bar.model.remainingText
                    textFormat: Text.PlainText
                    font: Theme.font("caption2", true)
                    color: Theme.secondaryText
                    Accessible.name: "Remaining " + text
                }
            }

            Row {
                objectName: "playerBar.trailing"
                Layout.alignment: Qt.AlignVCenter
                spacing: 8

                PlayerBarButton {
                    id: upNextButton
                    objectName: "playerBar.upNext"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "list.bullet"
                    tooltip: "Up Next"
                    accessibleName: "Up Next"
                    active: bar.showingQueue
                    onClicked: bar.showingQueue = !bar.showingQueue

                    Popup {
                        id: queuePopup
                        objectName: "playerBar.queuePopup"
                        width: 390
                        height: 440
                        padding: 0
                        x: Math.round((upNextButton.width - width) / 2)
                        y: -height - 14
                        // Inside the window, however near its edge the button is.
                        margins: 8
                        // A press on the button itself is its own: it closes.
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        onClosed: bar.showingQueue = false

                        background: Rectangle {
                            radius: 14
                            color: Theme.controlWindow
                            border.width: 1
                            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.12)
                        }

                        contentItem: MacQueueView {
                            queue: bar.model.queue
                        }
                    }
                }
                PlayerBarButton {
                    objectName: "playerBar.miniPlayer"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "rectangle.on.rectangle"
                    tooltip: "Show Mini Player"
                    accessibleName: "Show Mini Player"
                    onClicked: bar.model.showMiniPlayer()
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5

                    Icon {
                        objectName: "playerBar.volumeSymbol"
                        anchors.verticalCenter: parent.verticalCenter
                        name: bar.model.volumeSymbol
                        size: 14
                        color: Theme.secondaryText
                    }
                    PlayerSlider {
                        objectName: "playerBar.volumeSlider"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 58
                        to: 1
                        source: bar.model.volume
                        Accessible.name: "Volume"
                        onMoved: bar.model.setVolume(value)
                    }
                }
            }
        }
    }
}
