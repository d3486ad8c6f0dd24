import QtQuick
import QtQuick.Window
import Velmo.Browse

// The wide artist photo behind the artist page, moved so that its subject
// stays in view; it glides when the subject is found. Not clipped.
Item {
    id: backdrop

    required property MacSmartArtistBackdrop model
    readonly property rect placement: BrowseStyle.subjectPlacement(model.imageSize, Qt.size(width, height),
                                                                    model.subjectRect)

    // Only a new subject glides; a resize follows at once.
    property bool gliding: false

    enabled: false
    Accessible.ignored: true

    Connections {
        target: backdrop.model
        function onSubjectRectChanged() {
            backdrop.gliding = true
            glide.restart()
        }
    }

    Timer {
        id: glide
        interval: 240
        onTriggered: backdrop.gliding = false
    }

    Image {
        x: backdrop.placement.x
        y: backdrop.placement.y
        width: backdrop.placement.width
        height: backdrop.placement.height
        asynchronous: true
        cache: false
        smooth: true
        source: backdrop.model.artworkKey === "" ? "" : "image://artwork/" + backdrop.model.artworkKey
        sourceSize: {
            const edge = BrowseStyle.decodeEdge(Math.min(width, height), 0, Screen.devicePixelRatio)
            return Qt.size(edge, edge)
        }

        Behavior on x {
            enabled: backdrop.gliding
            NumberAnimation { duration: 240; easing.type: Easing.OutCubic }
        }
        Behavior on y {
            enabled: backdrop.gliding
            NumberAnimation { duration: 240; easing.type: Easing.OutCubic }
        }
    }
}
