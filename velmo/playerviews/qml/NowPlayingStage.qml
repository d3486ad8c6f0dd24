import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Browse
import Velmo.PlayerViews

// The left side of the now-playing window: the artwork at a side that
// follows the stage's size, the pulse, the titles, the quality badge and the
// favourite, the progress, the transport (Space plays and pauses in this
// window) and the capsule of shuffle, repeat, auto-follow and volume. It
// keeps no state; it scrolls when it is higher than the stage.
Item {
    id: stage
    objectName: "stage"

    required property NowPlayingViewModel view
    readonly property PlayerViewModel player: view.player
    readonly property real artworkSide: view.artworkSide(width, height)

    Shortcut {
        sequence: "Space"
        context: Qt.WindowShortcut
        onActivated: stage.player.togglePlayPause()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.height + 56)
        boundsBehavior: Flickable.StopAtBounds
        clip: contentHeight > height

        Column {
            id: column
            x: 34
            y: Math.max(28, (scroller.contentHeight - height) / 2)
            width: scroller.width - 68
            spacing: 0

            AnimatedArtwork {
                objectName: "stage.artwork"
                anchors.horizontalCenter: parent.horizontalCenter
                width: stage.artworkSide
                height: stage.artworkSide
                artworkKey: stage.player.artworkKey
                motionAllowed: true
                isPlaying: stage.player.isPlaying

                ArtworkView {
                    anchors.fill: parent
                    artworkKey: stage.player.artworkKey
                    seed: stage.player.artworkSeed
                    monogramSource: stage.player.album
                    cornerRadius: 24
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: {
                        if (stage.player.openTrackMenu())
                            artworkMenu.popup()
                    }
                }

                Menu {
                    id: artworkMenu
                    objectName: "stage.artworkMenu"
                    palette.highlight: Theme.accent
                    palette.highlightedText: "white"
                    palette.windowText: Theme.primaryText
                    palette.text: Theme.primaryText
                    palette.button: Theme.controlButton
                    palette.window: Theme.controlWindow
                    palette.base: Theme.controlBase

                    MenuItem {
                        objectName: "stage.artworkMenu.removeFromLibrary"
                        text: "Remove from Library"
                        palette.text: "#e5484d"
                        palette.windowText: "#e5484d"
                        onTriggered: stage.player.removeMenuTrackFromLibrary()
                    }
                }
            }

            Column {
                objectName: "stage.titles"
                width: parent.width
                topPadding: 20
                spacing: 8

                MacEQVisualizer {
                    objectName: "stage.visualizer"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 22
                    barCount: 7
                    isPlaying: stage.player.isPlaying
                    shown: stage.player.eqVisualizerEnabled
                }
                Text {
                    objectName: "stage.title"
                    width: parent.width
                    text: stage.player.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title").pixelSize
                    font.weight: Font.Bold
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "stage.artist"
                    width: parent.width
                    text: stage.view.artist
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title3").pixelSize
                    font.weight: Font.Medium
                    color: Theme.secondaryText
                }
                Text {
                    objectName: "stage.album"
                    width: parent.width
                    text: stage.player.album
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.font("callout")
                    color: Theme.tertiaryText
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10

                    GlassPanel {
                        objectName: "stage.badge"
                        anchors.verticalCenter: parent.verticalCenter
                        width: badgeText.implicitWidth + 24
                        height: 26
                        cornerRadius: 13
                        surfaceOpacity: 0.62
                        moreTransparent: true

                        Text {
                            id: badgeText
                            objectName: "stage.badge.text"
                            x: 12
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                            text: stage.view.qualityText
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("caption").pixelSize
                            font.weight: Font.DemiBold
                            color: Theme.accent
                        }
                    }
                    PlayerBarButton {
                        objectName: "stage.favorite"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: stage.view.isFavorite ? "heart.fill" : "heart"
                        symbolSize: 19
                        accessibleName: stage.view.favoriteName
                        tint: stage.view.isFavorite ? "#ff4f8b" : Theme.secondaryText
                        onClicked: stage.view.toggleFavorite()
                    }
                }
            }

            Column {
                objectName: "stage.progress"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 560)
                topPadding: 18
                spacing: 5

                PlayerSlider {
                    objectName: "stage.progressSlider"
                    width: parent.width
                    to: stage.player.progressMaximum
                    source: stage.player.elapsed
                    Accessible.name: "Playback Position"
                    onMoved: stage.player.seek(value)
                }
                Item {
                    width: parent.width
                    height: elapsedText.implicitHeight

                    Text {
                        id: elapsedText
                        objectName: "stage.elapsed"
                        text: stage.player.elapsedText
                        textFormat: Text.PlainText
                        font: Theme.font("caption", true)
                        color: Theme.secondaryText
                        Accessible.name: "Elapsed " + text
                    }
                    Text {
                        objectName: "stage.remaining"
                        anchors.right: parent.right
                        text: stage.player.remainingText
                        textFormat: Text.PlainText
                        font: Theme.font("caption", true)
                        color: Theme.secondaryText
                        Accessible.name: "Remaining " + text
                    }
                }
            }

            Item {
                width: parent.width
                height: transport.height + 12

                Row {
                    id: transport
                    objectName: "stage.transport"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    spacing: 28

                    PlayerBarButton {
                        objectName: "stage.previous"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "backward.fill"
                        symbolSize: 20
                        accessibleName: "Previous"
                        onClicked: stage.player.previous()
                    }
                    AbstractButton {
                        id: playPause
                        objectName: "stage.playPause"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 38
                        height: 38
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: stage.player.isPlaying ? "Pause" : "Play"
                        onClicked: stage.player.togglePlayPause()

                        background: Rectangle {
                            radius: 19
                            color: playPause.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent
                            border.width: playPause.visualFocus ? 2 : 0
                            border.color: Theme.primaryText
                        }
                        contentItem: Icon {
                            name: stage.player.playPauseSymbol
                            size: 20
                            color: "white"
                        }
                    }
                    PlayerBarButton {
                        objectName: "stage.next"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "forward.fill"
                        symbolSize: 20
                        accessibleName: "Next"
                        onClicked: stage.player.next()
                    }
                }
            }

            Item {
                width: parent.width
                height: capsule.height + 18

                GlassPanel {
                    id: capsule
                    objectName: "stage.capsule"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 18
                    width: controls.implicitWidth + 16
                    height: controls.implicitHeight + 16
                    cornerRadius: 18
                    surfaceOpacity: 0.7
                    moreTransparent: true

                    Row {
                        id: controls
                        x: 8
                        y: 8
                        spacing: 8

                        PlayerBarButton {
                            objectName: "stage.shuffle"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            symbol: "shuffle"
                            active: stage.player.shuffleActive
                            tooltip: "Shuffle"
                            accessibleName: "Shuffle"
                            onClicked: stage.player.toggleShuffle()
                        }
                        PlayerBarButton {
                            objectName: "stage.repeat"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            symbol: stage.player.repeatSymbol
                            active: stage.player.repeatActive
                            tooltip: "Repeat"
                            accessibleName: "Repeat"
                            onClicked: stage.player.cycleRepeatMode()
                        }
                        PlayerBarButton {
                            objectName: "stage.autoFollow"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            symbol: "infinity"
                            active: stage.view.autoFollowEnabled
                            tooltip: "Auto-follow"
                            accessibleName: "Auto-follow"
                            onClicked: stage.view.toggleAutoFollow()
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 1
                            height: 22
                            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.14)
                        }
                        Icon {
                            objectName: "stage.volumeSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            name: stage.player.volumeSymbol
                            size: 15
                            color: Theme.secondaryText
                        }
                        PlayerSlider {
                            objectName: "stage.volumeSlider"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 100
                            to: 1
                            source: stage.player.volume
                            Accessible.name: "Volume"
                            onMoved: stage.player.setVolume(value)
                        }
                    }
                }
            }
        }
    }
}
