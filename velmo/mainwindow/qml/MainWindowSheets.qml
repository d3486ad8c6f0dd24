import QtQuick
import QtQuick.Controls
import Velmo.Browse
import Velmo.MainWindow
import Velmo.PlayerViews
import Velmo.PhoneLink
import Velmo.Design
import Velmo.AI
import Velmo.AIHub

// The main window's sheets, each open while its flag is set: send to the
// phone, receive, new playlist, the AI mix request and an album's share
// composer. Until their views exist each shows its title; closing one
// clears its flag.
Item {
    id: sheets

    required property MainWindowView view
    readonly property MainWindowModel model: view.model

    // The send and receive sheets, or their placeholders while the window
    // has no phone link.
    Loader {
        active: sheets.view.phoneLink === null
        sourceComponent: SheetPlaceholder {
            objectName: "transferSheet"
            title: "Send to Velmo for iPhone"
            shown: sheets.model.showingTransfer
            // What it sends: the selected songs, else every song, in library order.
            property var trackIDs: sheets.view.transferTrackIDs
            onDismissed: sheets.model.showingTransfer = false
        }
    }

    Loader {
        active: sheets.view.phoneLink !== null
        sourceComponent: SheetPopup {
            id: transferSheet
            objectName: "transferSheet"
            width: 700
            height: Math.min(650, sheets.Window.height)
            padding: 24
            shown: sheets.model.showingTransfer
            property var trackIDs: sheets.view.transferTrackIDs
            onDismissed: sheets.model.showingTransfer = false
            // Each showing starts without an earlier send's rows and looks
            // for receivers until it closes.
            onOpened: sheets.view.phoneLink.transferSheet.appear()
            onClosed: sheets.view.phoneLink.transferSheet.disappear()
            contentItem: MacTransferSheet {
                model: sheets.view.phoneLink.transferSheet
                onDone: transferSheet.close()
            }
        }
    }

    Loader {
        active: sheets.view.phoneLink === null
        sourceComponent: SheetPlaceholder {
            objectName: "receiverSheet"
            title: "Receive on this computer"
            shown: sheets.model.showingReceiver
            onDismissed: sheets.model.showingReceiver = false
        }
    }

    Loader {
        active: sheets.view.phoneLink !== null
        sourceComponent: SheetPopup {
            id: receiverSheet
            objectName: "receiverSheet"
            width: 720
            height: Math.min(650, sheets.Window.height)
            shown: sheets.model.showingReceiver
            onDismissed: sheets.model.showingReceiver = false
            contentItem: MacTransferReceiverView {
                model: sheets.view.phoneLink.receiverSheet
                onDone: receiverSheet.close()
            }
        }
    }

    NewPlaylistSheet {
        objectName: "newPlaylistSheet"
        shown: sheets.model.showingNewPlaylist
        name: sheets.model.newPlaylistName
        onNameEdited: (name) => sheets.model.newPlaylistName = name
        // Makes the playlist from the model's name; the sheet then closes.
        onCreate: sheets.model.createPlaylistFromSheet()
        onDismissed: sheets.model.showingNewPlaylist = false
    }

    // The AI mix request: started when it shows, stopped when it goes;
    // closing it (Escape, "Done") closes the request it shows.
    SheetPopup {
        id: mixRequestSheet
        objectName: "mixRequestSheet"
        readonly property MixIntentPresentation presentation: sheets.model.mixRequestPresentation
        width: 900
        height: Math.max(600, Math.min(640, sheets.Window.height - 40))
        padding: 20
        shown: sheets.model.isShowingMixRequest && presentation !== null
        onDismissed: sheets.model.isShowingMixRequest = false
        onOpened: {
            if (presentation)
                presentation.appear()
        }
        onClosed: {
            if (presentation)
                presentation.disappear()
        }
        contentItem: Item {
            Loader {
                anchors.fill: parent
                active: mixRequestSheet.presentation !== null && sheets.model.mixResultScreen === null
                sourceComponent: MixIntentSheet {
                    model: mixRequestSheet.presentation
                }
            }
            // The finished mix in the AI mixes screen, "Done" above it.
            Loader {
                anchors.fill: parent
                active: mixRequestSheet.presentation !== null && sheets.model.mixResultScreen !== null
                sourceComponent: Item {
                    MacAIMixesView {
                        anchors.fill: parent
                        model: sheets.model.mixResultScreen
                        back: function() { mixRequestSheet.presentation.done() }
                    }
                    AccentButton {
                        objectName: "closeIntentMix"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        text: mixRequestSheet.presentation.doneTitle
                        onClicked: mixRequestSheet.presentation.done()
                    }
                }
            }
        }
    }

    Loader {
        active: sheets.view.sharingPickers !== null
        sourceComponent: ShareComposerSheet {
            objectName: "albumShareSheet"
            pickers: sheets.view.sharingPickers
            shareCardData: sheets.view.albumShareCard
            shown: sheets.view.albumShareCard !== undefined
            onDismissed: sheets.view.dismissAlbumShare()
        }
    }
}
