import QtQuick
import Velmo.Design
import Velmo.AppleMusic

// The Apple Music bar at the foot of the window's field.
Item {
    id: page

    required property MacAppleMusicPlayerBarModel model

    VinylField {
        anchors.fill: parent
    }

    MacAppleMusicPlayerBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        model: page.model
    }
}
