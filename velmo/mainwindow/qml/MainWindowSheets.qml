import QtQuick
import QtQuick.Controls
import Velmo.Browse
import Velmo.MainWindow
import Velmo.PlayerViews

// The main window's sheets, each open while its flag is set: send to the
// phone, receive, new playlist, the AI mix request and an album's share
// composer. Until their views exist each shows its title; closing one
// clears its flag.
Item {
    id: sheets

    required property MainWindowView view
    readonly property MainWindowModel model: view.model

    SheetPlaceholder {
        objectName: "transferSheet"
        title: "Send to Velmo for iPhone"
        shown: sheets.model.showingTransfer
        // What it sends: the selected songs, else every song, in library order.
        property var trackIDs: sheets.view.transferTrackIDs
        onDismissed: sheets.model.showingTransfer = false
    }

    SheetPlaceholder {
        objectName: "receiverSheet"
        title: "Receive on this computer"
        shown: sheets.model.showingReceiver
        onDismissed: sheets.model.showingReceiver = false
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

    SheetPlaceholder {
        objectName: "mixRequestSheet"
        title: "Create AI Mix"
        shown: sheets.model.isShowingMixRequest
        onDismissed: sheets.model.isShowingMixRequest = false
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
