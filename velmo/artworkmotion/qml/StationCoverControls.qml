import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.ArtworkMotion

// The cover controls of one radio station, in the caption size: the
// generated-cover button, which stores its picture under `key`, and while a
// cover is stored, its remove button and that button's alert.
Row {
    id: root
    objectName: "stationCoverControls"

    property string key
    property string title
    property string context
    readonly property StationCoverControlsModel model: controls

    spacing: 8

    StationCoverControlsModel {
        id: controls
        covers: GeneratedCovers
        key: root.key
        title: root.title
        context: root.context
    }

    GenerateCoverButton {
        anchors.verticalCenter: parent.verticalCenter
        sheet: controls.sheet
        onActivated: controls.sheet.present()
    }

    BorderedButton {
        objectName: "stationCoverControls.remove"
        anchors.verticalCenter: parent.verticalCenter
        visible: controls.hasCover
        symbol: "xmark.circle"
        size: Theme.font("caption").pixelSize
        help: controls.removeLabel
        background.opacity: visualFocus ? 1 : 0
        onClicked: controls.remove()
    }

    // Made only while it shows: a grid of stations holds many controls.
    Loader {
        active: controls.removalFailed
        sourceComponent: Item {
            Dialog {
                id: removalAlert
                objectName: "stationCoverControls.removalAlert"
                anchors.centerIn: Overlay.overlay
                modal: true
                width: 420
                title: controls.removalAlertTitle
                visible: true
                standardButtons: Dialog.Ok
                onClosed: controls.dismissRemovalAlert()

                Label {
                    width: removalAlert.availableWidth
                    text: controls.removalAlertMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
