import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// The lyrics of one track: an auto-follow switch above either a status, the
// lines (the current one lit and kept in view, a click seeking to it, a drag
// selecting text) or the no-lyrics state.
Item {
    id: view
    objectName: "lyricsCompanion"

    required property MacAlbumLyricsCompanionModel model

    implicitWidth: 390
    implicitHeight: 520

    Component.onCompleted: model.start()

    Item {
        id: controlRow
        width: parent.width
        height: autoFollow.implicitHeight + 20

        ToggleSwitch {
            id: autoFollow
            objectName: "lyricsCompanion.autoFollow"
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            text: "Auto-follow"
            font: Theme.font("callout")
            checked: view.model.autoFollow
            onToggled: view.model.autoFollow = checked
            hoverEnabled: true
            Accessible.name: text
            ToolTip.visible: hovered
            ToolTip.text: "Keep the current lyric centred during playback"
            ToolTip.delay: 600
            palette.windowText: Theme.primaryText
            palette.highlight: Theme.accent
        }
    }

    Rectangle {
        id: divider
        anchors.top: controlRow.bottom
        width: parent.width
        height: 1
        color: Theme.secondaryText
        opacity: 0.55 * 0.35
    }

    Loader {
        id: content
        objectName: "lyricsCompanion.content"
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: {
            switch (view.model.state) {
            case MacAlbumLyricsCompanionModel.Loading:
                return loadingState
            case MacAlbumLyricsCompanionModel.Instrumental:
                return instrumentalState
            case MacAlbumLyricsCompanionModel.Lines:
                return linesState
            default:
                return noLyricsState
            }
        }
    }

    Component {
        id: loadingState
        Item {
            Column {
                objectName: "lyricsCompanion.loading"
                anchors.centerIn: parent
                spacing: 12
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: true
                    implicitWidth: 28
                    implicitHeight: 28
                    Accessible.name: "Finding lyrics…"
                }
                StatusTitle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    symbol: "text.quote"
                    title: "Finding lyrics…"
                }
            }
        }
    }

    Component {
        id: instrumentalState
        Item {
            StatusTitle {
                objectName: "lyricsCompanion.instrumental"
                anchors.centerIn: parent
                symbol: "music.note"
                title: "Instrumental"
            }
        }
    }

    component StatusTitle: Column {
        property string symbol
        property string title
        spacing: 12
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: parent.symbol
            size: 36
            color: Theme.secondaryText
        }
        Text {
            objectName: "lyricsCompanion.status"
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.title
            textFormat: Text.PlainText
            font: Theme.font("headline")
            color: Theme.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Component {
        id: noLyricsState
        ContentUnavailable {
            objectName: "lyricsCompanion.noLyrics"
            symbol: "text.quote"
            title: "No Lyrics Found"
            message: view.model.noLyricsMessage
            actionTitle: view.model.offersOnlineFeatures ? "Turn On Online Features" : ""
            onAction: view.model.turnOnOnlineFeatures()
        }
    }

    Component {
        id: linesState
        ListView {
            id: list
            objectName: "lyricsCompanion.lines"
            clip: true
            model: view.model.lines
            spacing: 14
            topMargin: 18
            bottomMargin: 18
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            Accessible.role: Accessible.List
            Accessible.name: "Lyrics"
            ScrollBar.vertical: ScrollBar { Accessible.name: "Lyrics scroll bar" }

            delegate: LyricLineRow {
                x: 20
                width: ListView.view.width - 40
                onSeekRequested: view.model.seek(index)
            }

            footer: Item {
                width: ListView.view.width
                height: footerRow.implicitHeight + 14 + 14
                Row {
                    id: footerRow
                    x: 20
                    y: 14 + 14
                    spacing: 5
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: view.model.footerSymbol
                        size: Theme.font("caption2").pixelSize + 1
                        color: Theme.tertiaryText
                    }
                    Text {
                        objectName: "lyricsCompanion.footer"
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.model.footerText
                        textFormat: Text.PlainText
                        font: Theme.font("caption2")
                        color: Theme.tertiaryText
                    }
                }
            }

            NumberAnimation {
                id: follow
                target: list
                property: "contentY"
                duration: 280
                easing.type: Easing.InOutQuad
            }

            // Centres a row; the list computes where, the animation gets there.
            function centre(row, animated) {
                follow.stop()
                const from = list.contentY
                list.positionViewAtIndex(row, ListView.Center)
                const to = list.contentY
                if (!animated || Theme.reduceMotion)
                    return
                list.contentY = from
                follow.from = from
                follow.to = to
                follow.start()
            }

            Connections {
                target: view.model
                function onScrollRequested(row, animated) { list.centre(row, animated) }
            }
        }
    }
}
