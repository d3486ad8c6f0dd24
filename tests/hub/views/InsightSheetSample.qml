import QtQuick
import Velmo.Design
import Velmo.Hub

// An insight's sheet over the window's backdrop, as the analytics page
// shows it: taken away when its model finishes.
Item {
    id: root

    required property MacAnalyticsInsightViewModel model
    property bool open: true

    VinylField {
        anchors.fill: parent
    }

    Loader {
        active: root.open
        sourceComponent: MacAnalyticsInsightSheet {
            model: root.model
        }
    }

    Connections {
        target: root.model
        function onFinished() {
            root.open = false
        }
    }
}
