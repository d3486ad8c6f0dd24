import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.PlayerViews

// The now-playing window's content. Without a current track: "Nothing
// Playing" over the vinyl field. With one: the ambience, the top bar, a
// divider and the stage beside the resizable inspector. The share sheet
// closes on Escape, on a click outside it and when its track is gone.
Item {
    id: root
    objectName: "nowPlaying"

    required property NowPlayingViewModel view

    implicitWidth: 1120
    implicitHeight: 760

    Loader {
        objectName: "nowPlaying.nothing"
        anchors.fill: parent
        active: !root.view.hasTrack
        sourceComponent: Item {
            VinylField {
                anchors.fill: parent
            }
            ContentUnavailable {
                objectName: "nowPlaying.nothingPlaying"
                anchors.fill: parent
                symbol: "music.note"
                title: "Nothing Playing"
                message: "Choose an album or double-click a song in your library."
            }
        }
    }

    Loader {
        objectName: "nowPlaying.playing"
        anchors.fill: parent
        active: root.view.hasTrack
        sourceComponent: Item {
            MacPlayerAmbience {
                anchors.fill: parent
                playerModel: root.view.player
            }

            NowPlayingTopBar {
                id: topBar
                width: parent.width
                height: 50
                view: root.view
            }
            Rectangle {
                id: divider
                anchors.top: topBar.bottom
                width: parent.width
                height: 1
                color: Theme.primaryText
                opacity: 0.42 * 0.25
            }

            SplitView {
                id: split
                objectName: "nowPlaying.split"
                anchors.top: divider.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                orientation: Qt.Horizontal
                Accessible.name: "Player and inspector"

                handle: Rectangle {
                    objectName: "nowPlaying.splitHandle"
                    implicitWidth: 1
                    color: Theme.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.10)
                    containmentMask: Item {
                        x: -3
                        width: 7
                        height: split.height
                    }
                }

                NowPlayingStage {
                    SplitView.minimumWidth: 500
                    SplitView.fillWidth: true
                    view: root.view
                }
                NowPlayingInspector {
                    SplitView.minimumWidth: 320
                    SplitView.preferredWidth: 400
                    SplitView.maximumWidth: 560
                    view: root.view
                }
            }
        }
    }

    SheetPopup {
        id: shareSheet
        objectName: "nowPlaying.shareSheet"
        width: 520
        shown: root.view.showingShareComposer
        // Escape (the sheet's own) and a press outside close it too.
        closePolicy: Popup.CloseOnPressOutside
        onDismissed: root.view.showingShareComposer = false

        contentItem: Loader {
            id: composer
            objectName: "nowPlaying.shareComposer"
            // One composer per opening; its card follows the player.
            active: shareSheet.visible
            Component.onCompleted: load()
            onActiveChanged: load()

            function load() {
                if (active)
                    setSource(root.view.shareComposer,
                        {"card": root.view.shareCard, "pickers": root.view.sharingPickers})
            }

            Connections {
                target: composer.item
                ignoreUnknownSignals: true
                function onDone() { root.view.showingShareComposer = false }
            }
        }
    }

    SheetPopup {
        id: motionSheet
        objectName: "nowPlaying.artworkMotionSheet"
        width: 440
        shown: root.view.artworkMotionEditor !== null
        onDismissed: root.view.clearArtworkMotionPrompt()

        contentItem: Loader {
            id: motionEditor
            objectName: "nowPlaying.artworkMotionEditor"
            // A new request is a new sheet.
            property var editor: root.view.artworkMotionEditor
            Component.onCompleted: load()
            onEditorChanged: load()

            function load() {
                if (editor)
                    setSource(root.view.artworkMotionEditorSheet, {"editor": editor})
                else
                    source = ""
            }

            Connections {
                target: motionEditor.item
                ignoreUnknownSignals: true
                function onCloseRequested() { root.view.clearArtworkMotionPrompt() }
            }
        }
    }
}
