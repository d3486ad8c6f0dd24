import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// The About companion: the album artist's header and notes, the artist's
// other albums as a grid made as it scrolls into view, the artist radio and
// its error line. Every rule and text is the model's.
Item {
    id: about
    objectName: "aboutCompanion"

    required property MacAlbumArtistCompanionModel model

    implicitWidth: 390
    implicitHeight: 620

    GridView {
        id: view
        anchors.fill: parent

        readonly property real inner: width - 36
        // Columns of 120 … 170 points, 12 apart.
        readonly property int columns: Math.max(1, Math.floor((inner + 12) / (120 + 12)))

        clip: true
        boundsBehavior: Flickable.StopAtBounds
        leftMargin: 18
        rightMargin: 18
        cellWidth: inner / columns
        cellHeight: cellWidth - 12 + 6 + 40 + 14
        model: about.model.otherAlbums
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            Accessible.name: "About scroll bar"
        }

        header: Column {
            width: view.inner
            topPadding: 18
            bottomPadding: 10
            spacing: 18

            Row {
                spacing: 14
                ArtworkView {
                    objectName: "aboutCompanion.artwork"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 76
                    height: 76
                    artworkKey: about.model.headerArtworkKey
                    seed: about.model.artistName
                    monogramSource: about.model.artistName
                    cornerRadius: 14
                    shadowed: false
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: view.inner - 76 - 14
                    spacing: 3
                    Text {
                        objectName: "aboutCompanion.name"
                        width: parent.width
                        text: about.model.artistName
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("title3").pixelSize
                        font.weight: Font.Bold
                        color: Theme.primaryText
                    }
                    Text {
                        objectName: "aboutCompanion.counts"
                        text: about.model.countsText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("caption").pixelSize
                        color: Theme.secondaryText
                    }
                }
            }

            Column {
                objectName: "aboutCompanion.notes"
                visible: about.model.notesShown
                width: parent.width
                spacing: 8
                Text {
                    text: about.model.notesHeading
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("headline").pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                GlassPanel {
                    width: parent.width
                    height: notes.implicitHeight + 28
                    cornerRadius: 15
                    surfaceOpacity: 0.58
                    moreTransparent: true
                    Column {
                        id: notes
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: about.model.notesKind === "biography" ? 8 : 9
                        Row {
                            spacing: 9
                            BusyIndicator {
                                visible: about.model.notesKind === "loading"
                                running: visible
                                width: 18
                                height: 18
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "aboutCompanion.notesText"
                                width: notes.width - (about.model.notesKind === "loading" ? 27 : 0)
                                text: about.model.notesText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.font("callout").pixelSize
                                color: about.model.notesKind === "biography" ? Theme.primaryText : Theme.secondaryText
                            }
                        }
                        Text {
                            visible: about.model.notesKind === "biography"
                            text: about.model.fromWikipediaText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("caption2").pixelSize
                            color: Theme.tertiaryText
                        }
                        BorderedButton {
                            objectName: "aboutCompanion.turnOn"
                            visible: about.model.notesKind === "disabled"
                            text: "Turn On"
                            onClicked: about.model.turnOnNotes()
                        }
                    }
                }
            }

            Text {
                objectName: "aboutCompanion.moreBy"
                width: parent.width
                text: about.model.moreByHeading
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("headline").pixelSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
        }

        delegate: Item {
            id: cell
            required property int index
            required property string albumKey
            required property string title
            required property string artworkKey
            required property string seed
            required property string monogramSource
            objectName: "aboutCompanion.album." + index
            width: view.cellWidth
            height: view.cellHeight
            Accessible.role: Accessible.Button
            Accessible.name: title
            Accessible.onPressAction: about.model.openAlbum(albumKey)

            Column {
                width: cell.width - 12
                spacing: 6
                ArtworkView {
                    width: parent.width
                    height: width
                    artworkKey: cell.artworkKey
                    seed: cell.seed
                    monogramSource: cell.monogramSource
                    cornerRadius: 11
                    shadowed: false
                }
                Text {
                    width: parent.width
                    text: cell.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton) {
                        if (about.model.openAlbumMenu(cell.albumKey))
                            albumMenu.popupEntries()
                    } else {
                        about.model.openAlbum(cell.albumKey)
                    }
                }
            }
        }

        footer: Column {
            width: view.inner
            topPadding: view.count > 0 ? 4 : 0
            bottomPadding: 18
            spacing: 18

            GlassPanel {
                objectName: "aboutCompanion.noOtherAlbums"
                visible: view.count === 0
                width: parent.width
                height: none.implicitHeight + 28
                cornerRadius: 15
                surfaceOpacity: 0.58
                moreTransparent: true
                Text {
                    id: none
                    x: 14
                    y: 14
                    width: parent.width - 28
                    text: about.model.noOtherAlbumsText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("callout").pixelSize
                    color: Theme.secondaryText
                }
            }

            AccentButton {
                id: radio
                objectName: "aboutCompanion.radio"
                visible: about.model.radio !== null
                width: parent.width
                enabled: about.model.radio ? about.model.radio.enabled : false
                text: about.model.radio ? about.model.radio.text : ""
                symbol: about.model.radio && !about.model.radio.building ? about.model.radio.symbol : ""
                onClicked: about.model.radio.press()
                BusyIndicator {
                    objectName: "aboutCompanion.radioProgress"
                    visible: about.model.radio ? about.model.radio.building : false
                    running: visible
                    width: 16
                    height: 16
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Row {
                objectName: "aboutCompanion.radioError"
                visible: about.model.radio ? about.model.radio.showsError : false
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle.fill"
                    size: 13
                    color: "red"
                }
                Text {
                    width: view.inner - 20
                    text: about.model.radio ? about.model.radio.errorText : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    color: "red"
                }
            }
        }

        ContextMenu {
            id: albumMenu
            objectName: "aboutCompanion.albumMenu"
            model: about.model.albumMenu
        }
    }
}
