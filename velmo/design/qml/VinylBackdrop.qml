import QtQuick
import Velmo.Design

// Content over the vinyl field. `field` is the backdrop that frosted panels
// of the content blur.
Item {
    id: backdrop

    default property alias content: contentItem.data
    readonly property alias field: field

    VinylField {
        id: field
        anchors.fill: parent
    }

    Item {
        id: contentItem
        anchors.fill: parent
    }
}
