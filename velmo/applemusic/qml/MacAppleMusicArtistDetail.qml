import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.AppleMusic
import Velmo.Artists

// The page of an Apple Music artist: "Close" and "Play top songs" over the
// picture and name, the top songs and the album grid. It loads as it comes
// on screen; an album opens its page over this one.
Rectangle {
    id: page
    objectName: "appleMusicArtist"

    required property QtObject model

    implicitWidth: 760
    implicitHeight: 660
    color: Theme.dark ? "#1d1f24" : "#f5f5f7"

    Component.onCompleted: page.model.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 18

            BorderedButton {
                objectName: "appleMusicArtist.close"
                text: "Close"
                onClicked: page.model.close()
            }
            Item { Layout.fillWidth: true }
            AccentButton {
                objectName: "appleMusicArtist.play"
                text: "Play top songs"
                symbol: "play.fill"
                enabled: page.model.canPlay
                onClicked: page.model.playTopSongs()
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
                spacing: 24

                RowLayout {
                    spacing: 22

                    AppleMusicArtistArtwork {
                        portraits: page.model.portraits
                        artistId: page.model.artistID
                        artwork: page.model.artworkTemplate
                        size: 190
                    }
                    Text {
                        objectName: "appleMusicArtist.name"
                        Layout.fillWidth: true
                        text: page.model.name
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font: Qt.font({ family: Theme.font("largeTitle").family,
                                        pixelSize: Theme.font("largeTitle").pixelSize, bold: true })
                        color: Theme.primaryText
                    }
                }

                Column {
                    objectName: "appleMusicArtist.loading"
                    visible: page.model.isLoading
                    Layout.fillWidth: true
                    Layout.topMargin: 40
                    Layout.bottomMargin: 40
                    spacing: 6

                    BusyIndicator {
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: parent.visible
                        Accessible.name: "Loading artist…"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Loading artist…"
                        font: Theme.font("callout")
                        color: Theme.secondaryText
                    }
                }

                Text {
                    visible: !page.model.isLoading && page.model.topSongs.count > 0
                    text: "Top Songs"
                    font: Qt.font({ family: Theme.font("title2").family,
                                    pixelSize: Theme.font("title2").pixelSize, bold: true })
                    color: Theme.primaryText
                }

                Column {
                    objectName: "appleMusicArtist.topSongs"
                    visible: !page.model.isLoading && page.model.topSongs.count > 0
                    Layout.fillWidth: true
                    spacing: 2

                    Repeater {
                        model: page.model.topSongs

                        delegate: AbstractButton {
                            id: row
                            required property int index
                            required property string artworkTemplate
                            required property string title
                            required property string subtitle

                            width: parent.width
                            implicitHeight: 54
                            focusPolicy: Qt.StrongFocus
                            Accessible.role: Accessible.Button
                            Accessible.name: "Play " + title
                            onClicked: page.model.playTopSong(index)

                            background: Rectangle {
                                radius: 8
                                color: row.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04))
                                                   : "transparent"
                                border.width: row.visualFocus ? 2 : 0
                                border.color: Theme.accent
                            }

                            contentItem: RowLayout {
                                spacing: 12

                                MacAppleMusicArtwork {
                                    artworkTemplate: row.artworkTemplate
                                    size: 44
                                    cornerRadius: 7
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
                                        text: row.subtitle
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font: Theme.font("callout")
                                        color: Theme.secondaryText
                                    }
                                }
                                Icon {
                                    Layout.rightMargin: 8
                                    name: "play.fill"
                                    size: 14
                                    color: Theme.secondaryText
                                }
                            }
                        }
                    }
                }

                Text {
                    visible: !page.model.isLoading && page.model.albums.count > 0
                    text: "Albums"
                    font: Qt.font({ family: Theme.font("title2").family,
                                    pixelSize: Theme.font("title2").pixelSize, bold: true })
                    color: Theme.primaryText
                }

                Flow {
                    id: albumGrid
                    objectName: "appleMusicArtist.albums"
                    visible: !page.model.isLoading && page.model.albums.count > 0
                    Layout.fillWidth: true
                    spacing: 18
                    // As many columns as fit, each 150 to 190 wide.
                    readonly property int columns: Math.max(1, Math.floor((width + spacing) / (150 + spacing)))
                    readonly property real cellWidth: Math.min(190, (width - (columns - 1) * spacing) / columns)

                    Repeater {
                        model: page.model.albums

                        delegate: AbstractButton {
                            id: cell
                            required property int index
                            required property string artworkTemplate
                            required property string title
                            required property string year

                            width: albumGrid.cellWidth
                            implicitHeight: cellContent.implicitHeight + 20
                            focusPolicy: Qt.StrongFocus
                            Accessible.role: Accessible.Button
                            Accessible.name: title
                            onClicked: page.model.openAlbum(index)

                            background: Rectangle {
                                radius: 10
                                color: "transparent"
                                border.width: cell.visualFocus ? 2 : 0
                                border.color: Theme.accent
                            }

                            contentItem: Column {
                                id: cellContent
                                spacing: 7

                                MacAppleMusicArtwork {
                                    artworkTemplate: cell.artworkTemplate
                                    size: 150
                                    cornerRadius: 13
                                }
                                Text {
                                    width: cell.width
                                    text: cell.title
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font: Theme.font("headline")
                                    color: Theme.primaryText
                                }
                                Text {
                                    visible: cell.year !== ""
                                    text: cell.year
                                    font: Theme.font("callout")
                                    color: Theme.secondaryText
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The album's page over this one; closing it comes back here.
    Loader {
        objectName: "appleMusicArtist.albumSheet"
        anchors.fill: parent
        active: page.model.albumPage !== null
        sourceComponent: MacAppleMusicCollectionDetail {
            model: page.model.albumPage
        }
    }
}
