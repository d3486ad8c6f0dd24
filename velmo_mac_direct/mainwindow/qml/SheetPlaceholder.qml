import QtQuick
import QtQuick.Controls
import Velmo.Shell

// A sheet over the main window whose content comes later: its title and
// Done. Open while `shown`; Escape or Done closes it, which `dismissed`
// tells the owner. Closed because `shown` went false, it tells nothing.
Popup {
    id: sheet

    property bool shown: false
    property string title
    signal dismissed()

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

    Component.onCompleted: {
        if (shown)
            open()
    }
    onShownChanged: shown ? open() : close()
    // Still asked for after the owner heard it (the request it closed was
    // not the open one): it shows again.
    onClosed: {
        if (!shown)
            return
        dismissed()
        if (shown)
            open()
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
            enabled: sheet.visible
            onActivated: sheet.close()
        }

        Text {
            objectName: sheet.objectName + ".title"
            width: sheet.availableWidth
            text: sheet.title
            font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize, weight: Font.Bold })
            color: Theme.primaryText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Button {
            objectName: sheet.objectName + ".done"
            anchors.right: parent.right
            text: "Done"
            highlighted: true
            palette.dark: Theme.accent
            palette.brightText: "white"
            Accessible.name: text
            onClicked: sheet.close()
        }
    }
}
