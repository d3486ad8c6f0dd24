import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.ArtworkMotion

// "Create AI Artwork" with the dialog and the "AI Artwork" alert of its
// sheet. The host decides what a click does (usually `sheet.present()`).
Item {
    id: root

    property GeneratedCoverSheet sheet
    // The playlist page's bordered button; otherwise a borderless one in
    // the caption size.
    property bool bordered: false
    property real size: bordered ? 15 : Theme.font("caption").pixelSize
    property string text: sheet ? sheet.buttonTitle : ""
    // On a card drawn dark in either appearance: white.
    property color labelColor: Theme.primaryText
    // False: only the dialog and the alert, for buttons of the host's own
    // that share one sheet.
    property bool showsButton: true
    signal activated()

    implicitWidth: showsButton ? button.implicitWidth : 0
    implicitHeight: showsButton ? button.implicitHeight : 0

    BorderedButton {
        id: button
        objectName: "artwork.generate"
        anchors.fill: parent
        visible: root.showsButton
        text: root.text
        symbol: "wand.and.stars"
        size: root.size
        labelColor: root.labelColor
        background.opacity: root.bordered || button.visualFocus ? 1 : 0
        Accessible.description: root.sheet ? root.sheet.hint : ""
        onClicked: root.activated()
    }

    // The dialog and the alert are made only while they show: a grid of
    // stations holds many of these buttons.
    Loader {
        active: root.sheet !== null && root.sheet.systemPresented
        sourceComponent: Item {
            GeneratedCoverDialog {
                sheet: root.sheet
            }
        }
    }

    Loader {
        active: root.sheet !== null && root.sheet.error !== ""
        sourceComponent: Item {
            Dialog {
                id: alert
                objectName: "artwork.generate.alert"
                anchors.centerIn: Overlay.overlay
                modal: true
                width: 420
                title: root.sheet ? root.sheet.alertTitle : ""
                visible: true
                standardButtons: Dialog.Ok
                onClosed: if (root.sheet) root.sheet.dismissError()

                Label {
                    objectName: "artwork.generate.alert.message"
                    width: alert.availableWidth
                    text: root.sheet ? root.sheet.error : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
