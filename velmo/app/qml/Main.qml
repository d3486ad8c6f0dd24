import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velmo.App
import Velmo.Design
import Velmo.MainWindow

// The main window: the menu bar and the vinyl field under the main window's
// views, in the theme's accent and appearance, once the application hands
// it their view-model. Closing it only hides it.
ApplicationWindow {
    id: mainWindow
    objectName: "main"
    width: 1180
    height: 760
    // Fits a 1280 × 720 screen with a panel, and 1366 × 768.
    minimumWidth: 940
    minimumHeight: 600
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
    // Raised bands, such as the file dialogs' title bars.
    palette.light: Theme.dark ? Theme.controlBase : "white"

    // The main window's views over its model; none: the bare window.
    property MainWindowView view: null
    // Makes the settings window at each opening; none: an empty panel.
    property QtObject settingsHost: null
    // The toolbar row, hidden in full screen.
    property Item toolbar: content.item ? content.item.windowToolbar : null

    menuBar: CommandMenuBar {
        objectName: "menuBar"
        Accessible.name: "Menu bar"
    }

    // Under the menu bar too.
    background: VinylBackdrop {
        id: backdrop
        objectName: "backdrop"
    }

    Loader {
        id: content
        objectName: "content"
        anchors.fill: parent
        active: mainWindow.view !== null
        sourceComponent: MainWindowContent {
            view: mainWindow.view
            windowBackdrop: backdrop
            settingsHost: mainWindow.settingsHost
        }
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
