import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.MainWindow

// The model's file panels: the chooser between files and a folder, shown
// while the panels ask for it; the file dialogs are the desktop's.
Item {
    id: root

    required property MainWindowPanels panels

    function sync() {
        if (panels.kind === "chooser") chooser.open(); else chooser.close()
    }

    // The desktop's dialogs belong to this window and take its appearance.
    function attach() {
        panels.attach(Window.window, Theme.dark, Theme.accent)
    }

    Component.onCompleted: {
        attach()
        sync()
    }

    Connections {
        target: Theme
        function onChanged() { root.attach() }
    }

    Connections {
        target: root.panels
        function onKindChanged() { root.sync() }
    }

    Popup {
        id: chooser
        objectName: "panels.chooser"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 460
        padding: 26
        modal: true
        focus: true
        // Escape is the window's while it shows, whichever item has the focus.
        closePolicy: Popup.NoAutoClose
        visible: false
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.3)
        }
        // Closed by Escape while still asked for: cancelled.
        onClosed: {
            if (root.panels.kind === "chooser")
                root.panels.cancel()
        }

        background: Rectangle {
            radius: 14
            color: Theme.controlWindow
            border.width: 1
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.12)
        }

        contentItem: Column {
            spacing: 22

            Shortcut {
                sequence: "Escape"
                enabled: chooser.visible
                onActivated: root.panels.cancel()
            }

            Column {
                width: chooser.availableWidth
                spacing: 6

                Text {
                    objectName: "panels.chooser.title"
                    width: chooser.availableWidth
                    text: root.panels.title
                    font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize, weight: Font.Bold })
                    color: Theme.primaryText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    objectName: "panels.chooser.message"
                    width: chooser.availableWidth
                    text: root.panels.message
                    font: Theme.font("body")
                    color: Theme.secondaryText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }

            Row {
                anchors.right: parent.right
                spacing: 8

                BorderedButton {
                    objectName: "panels.chooser.cancel"
                    text: "Cancel"
                    Accessible.name: text
                    onClicked: root.panels.cancel()
                }

                BorderedButton {
                    objectName: "panels.chooser.folder"
                    text: root.panels.chooseFolderTitle
                    Accessible.name: text
                    onClicked: root.panels.chooseFolder()
                }

                AccentButton {
                    objectName: "panels.chooser.files"
                    text: root.panels.chooseFilesTitle
                    Accessible.name: text
                    onClicked: root.panels.chooseFiles()
                }
            }
        }
    }
}
