import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Browse
import Velmo.PlayerViews

// The mini player, 470 × 138. Without a current track: "Nothing Playing"
// over the vinyl field and no control. With one, over the ambience: the
// artwork (it opens Now Playing), the titles, the favourite and the menu,
// the progress, and the elapsed time, the transport and Up Next. Where no
// control lies, presses reach the host underneath (it moves the window).
Item {
    id: root
    objectName: "miniPlayer"

    required property MiniPlayerViewModel view
    readonly property PlayerViewModel player: view.player

    implicitWidth: 470
    implicitHeight: 138

    Loader {
        objectName: "miniPlayer.nothing"
        anchors.fill: parent
        active: !root.view.hasTrack
        sourceComponent: Item {
            VinylField {
                anchors.fill: parent
            }
            Column {
                anchors.centerIn: parent
                spacing: 6

                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "music.note"
                    size: 26
                    color: Theme.secondaryText
                }
                Text {
                    objectName: "miniPlayer.nothingPlaying"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Nothing Playing"
                    textFormat: Text.PlainText
                    font: Theme.font("headline")
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
        }
    }

    Loader {
        objectName: "miniPlayer.playing"
        anchors.fill: parent
        active: root.view.hasTrack
        sourceComponent: Item {
            MacPlayerAmbience {
                anchors.fill: parent
                playerModel: root.player
            }

            RowLayout {
                x: 14
                y: 24
                width: parent.width - 28
                height: parent.height - 36
                spacing: 12

                AbstractButton {
                    id: artwork
                    objectName: "miniPlayer.artwork"
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: 76
                    implicitHeight: 76
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: "Open Now Playing"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Open Now Playing"
                    onClicked: root.view.openNowPlaying()

                    contentItem: ArtworkView {
                        artworkKey: root.player.artworkKey
                        seed: root.player.artworkSeed
                        monogramSource: root.player.album
                        cornerRadius: 10
                        shadowed: false
                    }
                    background: Rectangle {
                        radius: 12
                        color: "transparent"
                        border.width: artwork.visualFocus ? 2 : 0
                        border.color: Theme.accent
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.RightButton
                        onClicked: {
                            if (root.player.openTrackMenu())
                                artworkMenu.popup()
                        }
                    }

                    MiniPlayerMenu {
                        id: artworkMenu
                        objectName: "miniPlayer.artworkMenu"

                        MenuItem {
                            objectName: "miniPlayer.artworkMenu.removeFromLibrary"
                            text: "Remove from Library"
                            palette.text: "#e5484d"
                            palette.windowText: "#e5484d"
                            onTriggered: root.player.removeMenuTrackFromLibrary()
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        Column {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 1

                            Text {
                                objectName: "miniPlayer.title"
                                width: parent.width
                                text: root.player.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Theme.font("headline")
                                color: Theme.primaryText
                            }
                            Text {
                                objectName: "miniPlayer.artist"
                                width: parent.width
                                text: root.view.artist
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Theme.font("caption")
                                color: Theme.secondaryText
                            }
                        }
                        PlayerBarButton {
                            objectName: "miniPlayer.favorite"
                            Layout.alignment: Qt.AlignVCenter
                            symbol: root.view.favoriteSymbol
                            symbolSize: 16
                            accessibleName: root.view.favoriteName
                            tint: root.view.isFavorite ? "#ff4f8b" : Theme.secondaryText
                            onClicked: root.view.toggleFavorite()
                        }
                        PlayerBarButton {
                            id: menuButton
                            objectName: "miniPlayer.menuButton"
                            Layout.alignment: Qt.AlignVCenter
                            symbol: "ellipsis"
                            symbolSize: 18
                            accessibleName: "More"
                            onClicked: {
                                root.player.openTrackMenu()
                                floatItem.checked = root.view.floatsAboveWindows
                                menu.popup(menuButton, menuButton.width - menu.width, menuButton.height)
                            }

                            MiniPlayerMenu {
                                id: menu
                                objectName: "miniPlayer.menu"

                                MenuItem {
                                    objectName: "miniPlayer.menu.openNowPlaying"
                                    text: "Open Now Playing"
                                    onTriggered: root.view.openNowPlaying()
                                }
                                MenuItem {
                                    id: floatItem
                                    objectName: "miniPlayer.menu.float"
                                    text: "Float Above Other Windows"
                                    checkable: true
                                    onToggled: root.view.floatsAboveWindows = checked
                                }
                                MenuItem {
                                    objectName: "miniPlayer.menu.close"
                                    text: "Close Mini Player"
                                    onTriggered: root.view.closeMiniPlayer()
                                }
                                MenuSeparator {}
                                MenuItem {
                                    objectName: "miniPlayer.menu.removeFromLibrary"
                                    text: "Remove from Library"
                                    palette.text: "#e5484d"
                                    palette.windowText: "#e5484d"
                                    onTriggered: root.player.removeMenuTrackFromLibrary()
                                }
                            }
                        }
                    }

                    PlayerSlider {
                        objectName: "miniPlayer.progress"
                        Layout.fillWidth: true
                        to: root.player.progressMaximum
                        source: root.player.elapsed
                        Accessible.name: "Playback Position"
                        onMoved: root.player.seek(value)
                    }

                    RowLayout {
                        Layout.fillWidth: true

                        Text {
                            objectName: "miniPlayer.elapsed"
                            Layout.alignment: Qt.AlignVCenter
                            text: root.player.elapsedText
                            textFormat: Text.PlainText
                            font: Theme.font("caption2", true)
                            color: Theme.secondaryText
                            Accessible.name: "Elapsed " + text
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        PlayerBarButton {
                            objectName: "miniPlayer.previous"
                            Layout.alignment: Qt.AlignVCenter
                            symbol: "backward.fill"
                            accessibleName: "Previous"
                            onClicked: root.player.previous()
                        }
                        AbstractButton {
                            id: playPause
                            objectName: "miniPlayer.playPause"
                            Layout.alignment: Qt.AlignVCenter
                            implicitWidth: 30
                            implicitHeight: 30
                            focusPolicy: Qt.StrongFocus
                            Accessible.role: Accessible.Button
                            Accessible.name: root.player.isPlaying ? "Pause" : "Play"
                            onClicked: root.player.togglePlayPause()

                            background: Rectangle {
                                radius: 15
                                color: playPause.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent
                                border.width: playPause.visualFocus ? 2 : 0
                                border.color: Theme.primaryText
                            }
                            contentItem: Icon {
                                name: root.player.playPauseSymbol
                                size: 17
                                color: "white"
                            }
                        }
                        PlayerBarButton {
                            objectName: "miniPlayer.next"
                            Layout.alignment: Qt.AlignVCenter
                            symbol: "forward.fill"
                            accessibleName: "Next"
                            onClicked: root.player.next()
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        PlayerBarButton {
                            objectName: "miniPlayer.upNext"
                            Layout.alignment: Qt.AlignVCenter
                            symbol: "list.bullet"
                            tooltip: "Show Up Next"
                            accessibleName: "Show Up Next"
                            onClicked: root.view.showUpNext()
                        }
                    }
                }
            }
        }
    }
}
