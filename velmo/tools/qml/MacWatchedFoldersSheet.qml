import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Tools

// The watched-folders sheet: its title and "Done" (Escape too) over the
// watched-folders manager, on the vinyl field.
Control {
    id: sheet
    objectName: "watchedFoldersSheet"

    required property MacWatchedFoldersView model
    signal done()

    implicitWidth: 680
    implicitHeight: 520
    padding: 26
    Accessible.role: Accessible.Pane
    Accessible.name: "Watch a Folder"
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase
    palette.light: Theme.dark ? Theme.controlBase : "white"

    background: VinylBackdrop {}

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.done()
    }

    contentItem: Flickable {
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 20

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        text: "Watch a Folder"
                        font: Qt.font({ family: Theme.font("title2").family,
                                        pixelSize: Theme.font("title2").pixelSize, weight: Font.Bold })
                        color: Theme.primaryText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Keep a local or mounted NAS music folder in sync."
                        font: Theme.font("body")
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
                BorderedButton {
                    objectName: "watchedFoldersSheet.done"
                    text: "Done"
                    Accessible.name: text
                    onClicked: sheet.done()
                }
            }

            WatchedFoldersView {
                Layout.fillWidth: true
                model: sheet.model
            }
        }
    }
}
