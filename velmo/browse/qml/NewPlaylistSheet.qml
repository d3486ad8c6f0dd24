import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse

// The sheet that names a new playlist. The name is the caller's: the field
// shows it and reports each edit, untrimmed. "Create" (also Return) runs
// only while the trimmed name is not empty, then closes the sheet; "Cancel"
// (also Escape) closes it without creating.
SheetPopup {
    id: sheet

    property string name
    signal nameEdited(string name)
    signal create()

    readonly property bool submittable: BrowseStyle.isSubmittablePlaylistName(name)

    function submit() {
        if (!submittable)
            return
        create()
        close()
    }

    onOpened: field.forceActiveFocus()

    contentItem: Column {
        spacing: 22

        // The default action, wherever the focus is in the sheet.
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: sheet.visible
            onActivated: sheet.submit()
        }

        Column {
            width: sheet.availableWidth
            spacing: 5
            Text {
                objectName: "newPlaylistSheet.title"
                width: parent.width
                text: "New Playlist"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("title2").pixelSize
                font.bold: true
                color: Theme.primaryText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: "Create a local playlist. Add songs from their context menus."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font("body")
                color: Theme.secondaryText
            }
        }

        TextField {
            id: field
            objectName: "newPlaylistSheet.name"
            width: sheet.availableWidth
            placeholderText: "Playlist name"
            text: sheet.name
            selectByMouse: true
            leftPadding: 10
            rightPadding: 10
            font: Theme.font("body")
            color: Theme.primaryText
            placeholderTextColor: Theme.tertiaryText
            Accessible.name: "Playlist name"
            onTextEdited: sheet.nameEdited(text)
            background: Rectangle {
                implicitHeight: 30
                radius: 6
                color: Theme.controlBase
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? Theme.accent
                                                : (Theme.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.18))
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 10
            Button {
                id: cancel
                objectName: "newPlaylistSheet.cancel"
                text: "Cancel"
                padding: 8
                leftPadding: 16
                rightPadding: 16
                Accessible.name: text
                onClicked: sheet.close()
                contentItem: Text {
                    text: cancel.text
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                background: Rectangle {
                    radius: 8
                    color: cancel.down ? Qt.rgba(0.5, 0.5, 0.5, 0.32) : Qt.rgba(0.5, 0.5, 0.5, cancel.hovered ? 0.24 : 0.16)
                    border.width: cancel.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
            }
            AccentButton {
                objectName: "newPlaylistSheet.create"
                text: "Create"
                enabled: sheet.submittable
                onClicked: sheet.submit()
            }
        }
    }
}
