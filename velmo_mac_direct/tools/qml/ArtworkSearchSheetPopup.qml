import QtQuick
import QtQuick.Controls
import Velmo.Shell
import Velmo.Tools

// The artwork search sheet over a window: centred, modal, dimming what lies
// below; it opens as it is made and closes with its model.
Dialog {
    id: popup

    required property ArtworkSearchSheetModel model

    anchors.centerIn: parent
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    // Its accessible name; the sheet draws its own header.
    title: "Find Album Artwork"
    header: null
    footer: null
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    background: Rectangle {
        radius: 14
        color: Theme.controlWindow
        border.width: 1
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.12)
    }

    contentItem: ArtworkSearchSheet {
        model: popup.model
        clip: true
    }

    Component.onCompleted: open()
}
