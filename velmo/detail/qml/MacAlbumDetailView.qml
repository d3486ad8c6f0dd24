import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// The album page: its header (artwork with the album menu, the kind label,
// title, artist, info line, Play, Shuffle and more actions), the tracks with
// their footer and, beside them, the album inspector. Every rule, text and
// state is the model's.
Item {
    id: page

    required property MacAlbumDetailModel model
    // Room left at the top for the window toolbar.
    property real topInset: 0
    readonly property ListView list: list

    function trackKey(event) {
        const row = page.model.tracks.row(page.model.inspectedLibraryID)
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            const next = Math.max(0, Math.min(list.count - 1, row + (event.key === Qt.Key_Up ? -1 : 1)))
            page.model.clickRow(next)
            list.positionViewAtIndex(next, ListView.Contain)
            event.accepted = true
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && row >= 0) {
            page.model.doubleClickRow(row)
            event.accepted = true
        } else if (event.key === Qt.Key_Menu && row >= 0) {
            if (page.model.openTrackMenu(row))
                trackMenu.popupEntries()
            event.accepted = true
        }
    }

    Shortcut {
        sequence: "Ctrl+Alt+I"
        context: Qt.WindowShortcut
        onActivated: page.model.toggleCompanion()
    }

    SplitView {
        id: split
        objectName: "albumPage.split"
        Accessible.name: page.model.title
        anchors.fill: parent
        anchors.topMargin: page.topInset
        orientation: Qt.Horizontal
        handle: Rectangle {
            implicitWidth: 1
            color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
        }

        ListView {
            id: list
            objectName: "albumPage.list"
            SplitView.minimumWidth: 470
            SplitView.fillWidth: true
            clip: true
            model: page.model.tracks
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            keyNavigationEnabled: false
            currentIndex: -1
            ScrollBar.vertical: ScrollBar { }

            header: Column {
                width: ListView.view ? ListView.view.width : 0
                AlbumPageHeader {
                    width: parent.width
                    model: page.model
                    onAlbumMenuRequested: if (page.model.openAlbumMenu()) albumMenu.popupEntries()
                    onMoreActionsRequested: if (page.model.openMoreActions()) moreActions.popupEntries()
                }
                // The list's keyboard place, after the header's controls in
                // reading order: Up and Down move the inspection, Return
                // plays, Menu opens the row's menu.
                Text {
                    id: tracksHeader
                    objectName: "albumPage.tracks"
                    leftPadding: 26
                    rightPadding: 6
                    topPadding: 4
                    bottomPadding: 6
                    text: "Tracks"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("headline").pixelSize
                    font.weight: Font.Bold
                    color: Theme.primaryText
                    activeFocusOnTab: true
                    Accessible.role: Accessible.List
                    Accessible.name: "Tracks"
                    Accessible.focusable: true
                    Keys.onPressed: (event) => page.trackKey(event)

                    Rectangle {
                        x: 20
                        width: parent.width - 20
                        height: parent.height
                        radius: 5
                        color: "transparent"
                        border.width: tracksHeader.activeFocus ? 2 : 0
                        border.color: Theme.accent
                    }
                }
            }

            footer: Text {
                objectName: "albumPage.footer"
                width: ListView.view ? ListView.view.width : 0
                leftPadding: 26
                rightPadding: 22
                topPadding: 12
                bottomPadding: 12
                text: page.model.footerText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("caption").pixelSize
                color: Theme.tertiaryText
            }

            delegate: AlbumTrackRow {
                objectName: "albumTrack." + index
                width: ListView.view ? ListView.view.width : 0
                onClicked: page.model.clickRow(index)
                onDoubleClicked: page.model.doubleClickRow(index)
                onMenuRequested: if (page.model.openTrackMenu(index)) trackMenu.popupEntries()
            }

        }

        Loader {
            id: panelLoader
            objectName: "albumPage.inspector"
            visible: active
            active: page.model.showsCompanion
            SplitView.minimumWidth: 320
            SplitView.preferredWidth: 390
            SplitView.maximumWidth: 540
            sourceComponent: MacAlbumCompanionPanel {
                objectName: "albumInspector"
                model: page.model
            }
        }
    }

    ContextMenu {
        id: albumMenu
        objectName: "albumPage.albumMenu"
        model: page.model.albumMenu
    }
    ContextMenu {
        id: trackMenu
        objectName: "albumPage.trackMenu"
        model: page.model.trackMenu
    }
    ContextMenu {
        id: moreActions
        objectName: "albumPage.moreActionsMenu"
        model: page.model.moreActions
    }

    // The artwork chooser's alert: shown whenever the chooser reports.
    Dialog {
        id: artworkAlert
        objectName: "albumPage.artworkAlert"
        readonly property AlbumArtworkChooser chooser: page.model.artworkChooser
        anchors.centerIn: Overlay.overlay
        modal: true
        width: 420
        title: "Artwork could not be added"
        standardButtons: Dialog.Ok
        Label {
            width: artworkAlert.availableWidth
            text: artworkAlert.chooser ? artworkAlert.chooser.artworkError : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Connections {
            target: artworkAlert.chooser
            function onShowingArtworkErrorChanged() {
                if (artworkAlert.chooser.showingArtworkError)
                    artworkAlert.open()
            }
        }
        onClosed: if (chooser) chooser.showingArtworkError = false
    }
}
