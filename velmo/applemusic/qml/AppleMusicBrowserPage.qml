import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.AppleMusic
import Velmo.Artists

// The Apple Music page: the header, then the connect screen, or the source
// and section pickers over the selected section's content; an artist,
// album or playlist opens its page in a sheet.
Item {
    id: page
    objectName: "appleMusicPage"

    required property MacAppleMusicView model
    // Room left at the top for the window toolbar.
    property real topInset: 0
    readonly property real contentWidth: Math.min(1100, width - 56)

    Component.onCompleted: page.model.appear()

    MacHubHeader {
        id: header
        x: 20
        y: page.topInset + 4
        width: page.width - 40
        title: page.model.title
        subtitle: page.model.subtitle
        onBack: page.model.back()
    }

    Item {
        objectName: "appleMusicPage.connect"
        visible: page.model.content === "connect"
        anchors.top: header.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        AppleMusicConnectScreen {
            anchors.centerIn: parent
            width: parent.width - 72
            model: page.model
        }
    }

    Item {
        id: browser
        objectName: "appleMusicPage.browser"
        visible: page.model.content !== "connect"
        anchors.top: header.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        GlassPanel {
            id: toolbar
            x: 28
            width: page.contentWidth
            height: toolRow.implicitHeight + 32
            cornerRadius: 18
            surfaceOpacity: 0.58

            RowLayout {
                id: toolRow
                x: 16
                y: 16
                width: toolbar.width - 32
                spacing: 16

                ColumnLayout {
                    Layout.alignment: Qt.AlignBottom
                    spacing: 6
                    Text {
                        text: "Apple Music source"
                        font: Qt.font({ family: Theme.font("caption").family,
                                        pixelSize: Theme.font("caption").pixelSize, weight: Font.DemiBold })
                        color: Theme.secondaryText
                    }
                    AppleMusicSegments {
                        objectName: "appleMusicPage.source"
                        Layout.preferredWidth: 240
                        name: "Apple Music source"
                        labels: page.model.sourceLabels
                        current: page.model.sourceIndex
                        onChosen: (index) => page.model.chooseSource(index)
                    }
                }
                Rectangle {
                    Layout.alignment: Qt.AlignBottom
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 44
                    color: Theme.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.14)
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignBottom
                    spacing: 6
                    Text {
                        text: "Browse"
                        font: Qt.font({ family: Theme.font("caption").family,
                                        pixelSize: Theme.font("caption").pixelSize, weight: Font.DemiBold })
                        color: Theme.secondaryText
                    }
                    AppleMusicSegments {
                        objectName: "appleMusicPage.section"
                        Layout.preferredWidth: Math.min(470, toolRow.width - 240 - 140)
                        name: "Apple Music section"
                        labels: page.model.sectionLabels
                        current: page.model.sectionIndex
                        onChosen: (index) => page.model.chooseSection(index)
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
                BorderedButton {
                    objectName: "appleMusicPage.refresh"
                    Layout.alignment: Qt.AlignBottom
                    visible: page.model.showsRefresh
                    text: "Refresh"
                    symbol: "arrow.clockwise"
                    help: "Refresh your Apple Music library"
                    onClicked: page.model.refresh()
                }
            }
        }

        Loader {
            id: body
            objectName: "appleMusicPage.content"
            x: 28
            width: page.contentWidth
            anchors.top: toolbar.bottom
            anchors.topMargin: 14
            anchors.bottom: parent.bottom
            sourceComponent: {
                switch (page.model.content) {
                case "working": return working
                case "unavailable": return unavailable
                case "section": break
                default: return null
                }
                if (page.model.sectionIsEmpty)
                    return empty
                return page.model.showsSongRows ? songList : grid
            }
        }
    }

    Component {
        id: working
        Column {
            objectName: "appleMusicPage.working"
            topPadding: 34
            spacing: 8
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: true
                Accessible.name: page.model.workingText
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.model.workingText
                font: Theme.font("callout")
                color: Theme.secondaryText
            }
        }
    }
    Component {
        id: unavailable
        AppleMusicUnavailable {
            objectName: "appleMusicPage.unavailable"
            symbol: "music.note.slash"
            title: "Apple Music unavailable"
            description: page.model.messageText
        }
    }
    Component {
        id: empty
        AppleMusicUnavailable {
            objectName: "appleMusicPage.empty"
            symbol: page.model.emptySymbol
            title: page.model.emptyTitle
            description: page.model.emptyDescription
        }
    }
    Component {
        id: loadingMore
        Column {
            objectName: "appleMusicPage.loadingMore"
            width: body.width
            visible: page.model.showsLoadingMore
            height: visible ? implicitHeight : 0
            topPadding: 24
            bottomPadding: 24
            spacing: 6
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
                Accessible.name: "Loading more…"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Loading more…"
                font: Theme.font("callout")
                color: Theme.secondaryText
            }
        }
    }

    // Cells of 220 to 260 with 22 between them, rows 24 apart; built as
    // they come into view, each reporting its place for paging.
    Component {
        id: grid
        GridView {
            id: cells
            objectName: "appleMusicPage.grid"
            readonly property int section: page.model.sectionIndex
            readonly property int columns: Math.max(1, Math.floor((width + 22) / (220 + 22)))
            clip: true
            cacheBuffer: 0
            bottomMargin: 32
            cellWidth: width / columns
            cellHeight: section === 0 ? 204 + 9 + 40 + 24 : Math.min(224, cellWidth - 22) + 7 + 62 + 24
            model: [page.model.artists, page.model.albums, page.model.songs, page.model.playlists][section]
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            footer: loadingMore
            delegate: AbstractButton {
                id: cell
                required property int index
                required property string title
                required property string artworkTemplate
                required property string itemID
                // Artists have no subtitle.
                required property var model
                readonly property string subtitle: model.subtitle ?? ""
                objectName: "appleMusicCell." + index
                width: cells.cellWidth - 22
                height: cells.cellHeight - 24
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: title
                Component.onCompleted: page.model.loadMoreIfNeeded(index, cells.count)
                onClicked: page.model.openItem(index)
                background: Rectangle {
                    radius: 12
                    color: "transparent"
                    border.width: cell.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
                contentItem: Loader {
                    sourceComponent: cells.section === 0 ? artistCell : collectionCell
                }
                Component {
                    id: artistCell
                    Column {
                        spacing: 9
                        AppleMusicArtistArtwork {
                            anchors.horizontalCenter: parent.horizontalCenter
                            artistId: cell.itemID
                            artwork: cell.artworkTemplate
                            size: 204
                            portraits: page.model.portraits
                        }
                        Text {
                            width: cell.width
                            horizontalAlignment: Text.AlignHCenter
                            text: cell.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: Theme.font("headline")
                            color: Theme.primaryText
                        }
                    }
                }
                Component {
                    id: collectionCell
                    Column {
                        spacing: 7
                        MacAppleMusicArtwork {
                            anchors.horizontalCenter: parent.horizontalCenter
                            artworkTemplate: cell.artworkTemplate
                            size: Math.min(224, cell.width)
                            cornerRadius: 16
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
                            width: cell.width
                            text: cell.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.font("callout")
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }
    }

    Component {
        id: songList
        ListView {
            id: rows
            objectName: "appleMusicPage.songs"
            clip: true
            cacheBuffer: 0
            spacing: 2
            bottomMargin: 32
            model: page.model.songs
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            footer: loadingMore
            delegate: AppleMusicSongRow {
                width: rows.width - 14
                browser: page.model
                Component.onCompleted: page.model.loadMoreIfNeeded(index, rows.count)
            }
        }
    }

    SheetPopup {
        id: sheet
        objectName: "appleMusicPage.sheet"
        shown: page.model.detailKind !== ""
        width: 720
        height: Math.min(640, page.height - 40)
        padding: 0
        onDismissed: page.model.closeDetail()
        contentItem: Loader {
            sourceComponent: page.model.detailKind === "artist" ? artistSheet
                           : page.model.detailKind === "collection" ? collectionSheet : null
        }
    }
    Component {
        id: artistSheet
        MacAppleMusicArtistDetail { model: page.model.detailPage }
    }
    Component {
        id: collectionSheet
        MacAppleMusicCollectionDetail { model: page.model.detailPage }
    }
}
