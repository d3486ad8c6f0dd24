import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Velmo.Design
import Velmo.Browse

// The application's confirmation on screen: a warning dialog of its own,
// modal for the whole application, with the default button first. Return
// chooses it; Escape or closing the window cancels.
Window {
    id: dialog

    required property ConfirmationDialogs dialogs

    objectName: "confirmationDialog"
    title: "Velmo"
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    visible: dialogs.showing
    width: 440
    height: Math.max(150, column.implicitHeight + 40)
    minimumWidth: 440
    maximumWidth: 440
    color: Theme.dark ? "#1f232b" : "#f4f5f7"

    onVisibleChanged: {
        if (visible) {
            requestActivate()
            confirmButton.forceActiveFocus()
        } else if (transientParent) {
            // The keys go back to the window that asked.
            transientParent.requestActivate()
        }
    }
    // Closed by the window manager: a cancel.
    onClosing: (close) => {
        close.accepted = false
        dialogs.answer(false)
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: dialog.visible
        onActivated: dialog.dialogs.answer(false)
    }

    // The window's controls in the appearance's colours.
    Pane {
        anchors.fill: parent
        padding: 20
        palette.highlight: Theme.accent
        palette.highlightedText: "white"
        palette.windowText: Theme.primaryText
        palette.text: Theme.primaryText
        palette.buttonText: Theme.primaryText
        palette.button: Theme.controlButton
        palette.window: Theme.controlWindow
        palette.base: Theme.controlBase
        background: null

        RowLayout {
            id: column
            anchors.fill: parent
            spacing: 16

            Icon {
                objectName: "confirmationDialog.icon"
                name: "exclamationmark.triangle.fill"
                size: 40
                color: "#f5a524"
                Layout.alignment: Qt.AlignTop
            }

            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true

                Text {
                    objectName: "confirmationDialog.message"
                    text: dialog.dialogs.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font("headline")
                    color: Theme.primaryText
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "confirmationDialog.informative"
                    text: dialog.dialogs.informativeText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    visible: text !== ""
                    font: Theme.font("callout")
                    color: Theme.secondaryText
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    spacing: 8
                    Layout.topMargin: 8
                    Layout.alignment: Qt.AlignRight

                    BorderedButton {
                        id: cancelButton
                        objectName: "confirmationDialog.cancel"
                        text: dialog.dialogs.cancelTitle
                        visible: text !== ""
                        Accessible.name: text
                        onClicked: dialog.dialogs.answer(false)
                    }
                    AccentButton {
                        id: confirmButton
                        objectName: "confirmationDialog.confirm"
                        text: dialog.dialogs.confirmTitle
                        focus: true
                        Accessible.name: text
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        onClicked: dialog.dialogs.answer(true)
                    }
                }
            }
        }
    }
}
