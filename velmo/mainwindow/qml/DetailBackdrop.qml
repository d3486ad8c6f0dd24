import QtQuick
import Velmo.Browse
import Velmo.MainWindow

// The detail page's backdrop: an album's or a playlist's from its artwork,
// else nothing, so the window's vinyl field under it shows; cross-faded in
// 0.24 s whenever the page's backdrop id changes. It takes no clicks and is
// hidden from accessibility.
Item {
    id: backdrop
    objectName: "detailBackdrop"

    required property MainWindowView view
    // What each layer shows: the view's id, kind and cover key.
    property var front: ({ id: "", kind: "vinyl", key: "" })
    property var behind: null

    enabled: false
    Accessible.ignored: true

    Component.onCompleted: front = layerOf(view)

    Connections {
        target: backdrop.view
        function onPageChanged() {
            const next = backdrop.layerOf(backdrop.view)
            if (next.id === backdrop.front.id) {
                // The same page with new artwork: no fade.
                if (next.key !== backdrop.front.key)
                    backdrop.front = next
                return
            }
            backdrop.behind = backdrop.front
            backdrop.front = next
            fade.restart()
        }
    }

    function layerOf(view) {
        return { id: view.backdropID, kind: view.backdropKind, key: view.backdropArtworkKey }
    }

    component Layer: Loader {
        id: layer
        property var shows: null
        anchors.fill: parent
        sourceComponent: !shows ? null : shows.kind === "album" ? album : shows.kind === "playlist" ? playlist : null
        Binding {
            target: layer.item
            property: "artworkKey"
            value: layer.shows ? layer.shows.key : ""
            when: layer.item !== null && layer.shows !== null && layer.shows.kind !== "vinyl"
        }
    }

    Layer {
        objectName: "detailBackdrop.behind"
        shows: backdrop.behind
        active: backdrop.behind !== null
        opacity: 1 - frontLayer.opacity
    }

    Layer {
        id: frontLayer
        objectName: "detailBackdrop.front"
        shows: backdrop.front
    }

    NumberAnimation {
        id: fade
        target: frontLayer
        property: "opacity"
        from: 0
        to: 1
        duration: 240
        easing.type: Easing.InOutQuad
        onFinished: backdrop.behind = null
    }

    Component { id: album; AlbumBackdrop { objectName: "albumBackdrop" } }
    Component { id: playlist; PlaylistBackdrop { objectName: "playlistBackdrop" } }
}
