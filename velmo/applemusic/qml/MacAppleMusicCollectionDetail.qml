import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.AppleMusic

// The page of an Apple Music album or playlist, shown as a sheet: "Close",
// "Shuffle" and "Play" over the header and the numbered songs. It loads as
// it comes on screen; the sheet's presenter closes it on `closeRequested`.
Rectangle {
    id: page
    objectName: "appleMusicCollection"

    required property QtObject model

    implicitWidth: 720
    implicitHeight: 620
    color: Theme.dark ? "#1d1f24" : "#f5f5f7"

    Component.onCompleted: page.model.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 18

            BorderedButton {
                objectName: "appleMusicCollection.close"
                text: "Close"
                onClicked: page.model.close()
            }
            Item { Layout.fillWidth: true }
            BorderedButton {
                objectName: "appleMusicCollection.shuffle"
                text: "Shuffle"
                symbol: "shuffle"
                enabled: page.model.canPlay
                onClicked: page.model.shuffle()
            }
            AccentButton {
                objectName: "appleMusicCollection.play"
                text: "Play"
                symbol: "play.fill"
                enabled: page.model.canPlay
                onClicked: page.model.play()
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + 48
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: body
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 20

                RowLayout {
                    spacing: 22

                    MacAppleMusicArtwork {
                        Layout.alignment: Qt.AlignBottom
                        artworkTemplate: page.model.artworkTemplate
                        size: 190
                        cornerRadius: 18
                    }
                    ColumnLayout {
                        Layout.alignment: Qt.AlignBottom
                        Layout.fillWidth: true
                        Layout.fillHeight: false
                        spacing: 8

                        Text {
                            objectName: "appleMusicCollection.title"
                            Layout.fillWidth: true
                            // A wrapping text's implicit height follows its
                            // unwrapped width; the lines it shows are what count.
                            Layout.preferredHeight: contentHeight
                            text: page.model.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            font: Qt.font({ family: Theme.font("largeTitle").family,
                                            pixelSize: Theme.font("largeTitle").pixelSize, bold: true })
                            color: Theme.primaryText
                        }
                        Text {
                            objectName: "appleMusicCollection.subtitle"
                            text: page.model.subtitle
                            textFormat: Text.PlainText
                            font: Theme.font("title3")
                            color: Theme.secondaryText
                        }
                        Text {
                            objectName: "appleMusicCollection.count"
                            text: page.model.countText
                            font: Theme.font("callout")
                            color: Theme.secondaryText
                        }
                    }
                }

                Column {
                    objectName: "appleMusicCollection.loading"
                    visible: page.model.isLoading
                    Layout.fillWidth: true
                    Layout.topMargin: 40
                    Layout.bottomMargin: 40
                    spacing: 6

                    BusyIndicator {
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: parent.visible
                        Accessible.name: "Loading songs…"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Loading songs…"
                        font: Theme.font("callout")
                        color: Theme.secondaryText
                    }
                }

                Column {
                    objectName: "appleMusicCollection.empty"
                    visible: !page.model.isLoading && !page.model.canPlay
                    Layout.fillWidth: true
                    Layout.topMargin: 40
                    Layout.bottomMargin: 40
                    spacing: 8

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "music.note.slash"
                        size: 34
                        color: Theme.secondaryText
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "No playable songs"
                        font: Theme.font("title3")
                        color: Theme.primaryText
                    }
                }

                Column {
                    objectName: "appleMusicCollection.songs"
                    visible: !page.model.isLoading && page.model.canPlay
                    Layout.fillWidth: true
                    spacing: 2

                    Repeater {
                        model: page.model.rows

                        delegate: AbstractButton {
                            id: row
                            required property int index
                            required property string position
                            required property string title
                            required property string artist
                            required property string duration
                            required property string statusSymbol
                            required property bool statusAccented

                            width: parent.width
                            implicitHeight: rowContent.implicitHeight + 18
                            focusPolicy: Qt.StrongFocus
                            Accessible.role: Accessible.Button
                            Accessible.name: "Play " + title
                            onClicked: page.model.playRow(index)

                            background: Rectangle {
                                radius: 8
                                color: row.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04))
                                                   : "transparent"
                                border.width: row.visualFocus ? 2 : 0
                                border.color: Theme.accent
                            }

                            contentItem: RowLayout {
                                id: rowContent
                                spacing: 12
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8

                                Text {
                                    Layout.preferredWidth: 24
                                    Layout.leftMargin: 8
                                    horizontalAlignment: Text.AlignRight
                                    text: row.position
                                    font: Theme.font("caption", true)
                                    color: Theme.secondaryText
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.title
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font: Theme.font("headline")
                                        color: Theme.primaryText
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.artist
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font: Theme.font("callout")
                                        color: Theme.secondaryText
                                    }
                                }
                                Text {
                                    visible: row.duration !== ""
                                    text: row.duration
                                    font: Theme.font("caption", true)
                                    color: Theme.secondaryText
                                }
                                Icon {
                                    Layout.rightMargin: 8
                                    name: row.statusSymbol
                                    size: 14
                                    color: row.statusAccented ? Theme.accent : Theme.secondaryText
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
