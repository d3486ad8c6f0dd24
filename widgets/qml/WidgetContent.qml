import QtQuick
import Velmo.Widgets

// One widget as drawn: its background and its kind's layout of `display`.
Item {
    id: content

    required property string kind
    required property var display
    property int revision: 0

    // The link under a point: a cell's own, else the widget's.
    function linkAt(x, y) {
        const view = loader.item
        if (!view)
            return ""
        const point = content.mapToItem(view, x, y)
        return view.linkAt(point.x, point.y)
    }

    clip: true

    WidgetBackground {
        anchors.fill: parent
        glow: content.kind === "Shelf"
    }
    Loader {
        id: loader
        anchors.fill: parent
        anchors.margins: content.display.contentMargin ?? 0
        sourceComponent: content.kind === "NowPlaying" ? nowPlaying
                       : content.kind === "RecentlyAdded" ? recentlyAdded : shelf
    }
    Component {
        id: nowPlaying
        NowPlayingView {
            display: content.display
            revision: content.revision
        }
    }
    Component {
        id: recentlyAdded
        RecentView {
            display: content.display
            revision: content.revision
        }
    }
    Component {
        id: shelf
        ShelfView {
            display: content.display
            revision: content.revision
        }
    }
}
