import QtQuick
import Velmo.Design
import Velmo.PlayerViews

// The share sheet open over the window's field.
Item {
    id: page

    required property SharingPickerSlot pickers
    required property var shareCardData

    VinylField {
        anchors.fill: parent
    }

    ShareComposerSheet {
        objectName: "shareSheet"
        pickers: page.pickers
        shareCardData: page.shareCardData
        shown: true
    }
}
