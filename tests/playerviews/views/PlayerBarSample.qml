import QtQuick
import Velmo.Design
import Velmo.PlayerViews

// The player bar at the foot of the window's field, Up Next open when asked.
Item {
    id: page

    required property PlayerViewModel model
    property bool showingQueue: false

    VinylField {
        anchors.fill: parent
    }

    MacPlayerBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        model: page.model
        showingQueue: page.showingQueue
    }
}
