import QtQuick
import QtQuick.Controls
import Velmo.Design

// A sheet's frame over the window: centred, modal, dimming what lies below.
// Open while `shown`; Escape closes it, and a close the owner did not ask
// for (Escape, a button) is told by `dismissed`. Still asked for after the
// owner heard it (the request it closed was not the open one), it shows
// again. The sheet's own content is its `contentItem`.
Popup {
    id: sheet

    property bool shown: false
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

        Shortcut {
            sequence: "Escape"
            enabled: sheet.visible
            onActivated: sheet.close()
        }
    }
}
