import QtQuick
import QtQuick.Controls
import Velmo.MainWindow

// The main window's sheets, each open while its flag is set: send to the
// phone, receive, new playlist and the AI mix request. Until their views
// exist each shows its title; closing one clears its flag.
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

    SheetPlaceholder {
        id: newPlaylist
        objectName: "newPlaylistSheet"
        title: "New Playlist"
        shown: sheets.model.showingNewPlaylist
        // Makes the playlist from the model's name, then closes.
        signal create()
        onCreate: {
            sheets.model.createPlaylistFromSheet()
            close()
        }
        onDismissed: sheets.model.showingNewPlaylist = false
    }

    SheetPlaceholder {
        objectName: "mixRequestSheet"
        title: "Create AI Mix"
        shown: sheets.model.isShowingMixRequest
        onDismissed: sheets.model.isShowingMixRequest = false
    }
}
