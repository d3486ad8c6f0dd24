import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velmo.Shell

// The main window: the menu bar and the vinyl field under whatever the main
// window's views put over it, in the theme's accent and appearance. Closing
// it only hides it.
ApplicationWindow {
    id: mainWindow
    objectName: "main"
    width: 1180
    height: 760
    minimumWidth: 1120
    minimumHeight: 720
    visible: true
    title: "Velmo"
    color: Theme.dark ? "#0b0f17" : "#e7e9ed"
    // Menus and the alert take these: light texts need dark surfaces.
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase

    // The toolbar row, hidden in full screen; the main window's views set it.
    property Item toolbar: null

    menuBar: CommandMenuBar {
        objectName: "menuBar"
    }

    // Under the menu bar too.
    background: VinylBackdrop {
        id: backdrop
        objectName: "backdrop"
    }

    Dialog {
        objectName: "alert"
        anchors.centerIn: parent
        modal: true
        title: "Velmo"
        visible: MenuCommands.alertMessage !== ""
        standardButtons: Dialog.Ok
        onClosed: MenuCommands.alertMessage = ""

        Label {
            objectName: "alertText"
            text: MenuCommands.alertMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }
}
