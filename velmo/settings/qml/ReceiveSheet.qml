import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// Receiving music on this computer, as the settings window offers it: music
// AirDropped from a phone lands in Downloads, and "Choose Files…" imports
// what the user picks there. "Done" (Escape too) closes it.
Control {
    id: sheet
    objectName: "receiveSheet"

    required property MacAddMusicSettingsModel model
    signal done()

    implicitWidth: 560
    implicitHeight: column.implicitHeight + 52
    padding: 26
    Accessible.role: Accessible.Pane
    Accessible.name: "Receive on this computer"
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase
    palette.light: Theme.dark ? Theme.controlBase : "white"

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.done()
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Receive on this computer"
                font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize,
                                weight: Font.Bold })
                color: Theme.primaryText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Button {
                objectName: "receiveSheet.done"
                text: "Done"
                Accessible.name: text
                onClicked: sheet.done()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Icon {
                name: "square.and.arrow.down"
                size: 22
                color: Theme.accent
                Layout.preferredWidth: 38
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    text: "Import an AirDropped file"
                    font: Theme.font("headline")
                    color: Theme.primaryText
                }
                Text {
                    Layout.fillWidth: true
                    text: "AirDrop music from iPhone to this computer, then select it from Downloads."
                    font: Theme.font("callout")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            Button {
                objectName: "receiveSheet.chooseFiles"
                text: "Choose Files…"
                Accessible.name: text
                onClicked: sheet.model.importAirDroppedMusic()
            }
        }
    }
}
