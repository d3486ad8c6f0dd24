import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.Tools

// The artwork search sheet over a window: centred, modal, dimming what lies
// below; it opens as it is made and closes with its model.
Popup {
    id: popup

    required property ArtworkSearchSheetModel model

    anchors.centerIn: parent
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    background: Rectangle {
        radius: 14
        color: Theme.controlWindow
        border.width: 1
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.12)
    }

    // The sheet's backdrop rounded like its frame.
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: content.width
                height: content.height
                radius: 14
            }
        }

        ArtworkSearchSheet {
            id: content
            anchors.fill: parent
            model: popup.model
        }
    }

    Component.onCompleted: open()
}
