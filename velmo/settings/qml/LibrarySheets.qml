import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.PhoneLink
import Velmo.Settings
import Velmo.Sources
import Velmo.Tools

// The sheets of the library cards over the settings window: watched folders,
// receiving music, the Audio CD import, and the restore confirmation. Each
// shows while its flag is set and clears it when it closes.
Item {
    id: sheets

    required property MacSettingsView settings
    readonly property bool showsSheet: watchedSheet.visible || receiveSheet.visible || restoreConfirmation.visible

    component SheetPopup: Popup {
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        padding: 0
        modal: true
        focus: true
        // Escape is the sheet's own shortcut.
        closePolicy: Popup.NoAutoClose
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.3)
        }
        background: Rectangle {
            radius: 14
            color: Theme.controlWindow
            clip: true
        }
    }

    // A sheet's content drawn inside the frame's rounded corners, its
    // backdrop included.
    component RoundedContent: Loader {
        id: rounded
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: rounded.width
                height: rounded.height
                radius: 14
            }
        }
    }

    SheetPopup {
        id: watchedSheet
        objectName: "settings.watchedFoldersSheet"
        width: Math.min(680, sheets.Window.width)
        height: Math.min(520, sheets.Window.height)
        visible: sheets.settings.showingWatchedFolders
        onClosed: sheets.settings.showingWatchedFolders = false
        contentItem: RoundedContent {
            active: watchedSheet.visible
            sourceComponent: MacWatchedFoldersSheet {
                model: sheets.settings.watchedFolders
                onDone: watchedSheet.close()
            }
        }
    }

    SheetPopup {
        id: receiveSheet
        objectName: "settings.receiveSheet"
        width: Math.min(720, sheets.Window.width)
        height: Math.min(650, sheets.Window.height)
        visible: sheets.settings.showingReceiveOnMac
        onClosed: sheets.settings.showingReceiveOnMac = false
        contentItem: RoundedContent {
            active: receiveSheet.visible
            sourceComponent: MacTransferReceiverView {
                objectName: "receiveSheet"
                model: sheets.settings.receiver
                onDone: receiveSheet.close()
            }
        }
    }

    Loader {
        objectName: "settings.audioCDSheet"
        active: sheets.settings.audioCDImport !== null
        sourceComponent: MacAudioCDImportView {
            model: sheets.settings.audioCDImport
            visible: true
            onClosing: sheets.settings.showingCDImport = false
        }
    }

    Dialog {
        id: restoreConfirmation
        objectName: "settings.restoreConfirmation"
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        modal: true
        title: "Restore this Velmo library backup?"
        visible: sheets.settings.librarySafety !== null && sheets.settings.librarySafety.confirmingRestore
        closePolicy: Popup.CloseOnEscape
        // Any answer but "Restore" cancels.
        onAccepted: sheets.settings.librarySafety.confirmRestore()
        onRejected: sheets.settings.librarySafety.cancelRestore()
        onClosed: {
            if (sheets.settings.librarySafety && sheets.settings.librarySafety.confirmingRestore)
                sheets.settings.librarySafety.cancelRestore()
        }

        Label {
            objectName: "settings.restoreConfirmationText"
            width: Math.min(412, sheets.Window.width - 48)
            text: "Velmo will validate every file, preserve the current library in a Pre-Restore Backups folder, then require a restart. Music files are not changed."
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            AccentButton {
                objectName: "settings.restoreConfirmation.restore"
                text: "Restore"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            BorderedButton {
                objectName: "settings.restoreConfirmation.cancel"
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
