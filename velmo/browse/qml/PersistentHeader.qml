import QtQuick
import Velmo.Browse

// A page header pinned over the top of a page's Flickable: the content
// starts below it, scrolls under it and fades out as it passes beneath.
// Given the page's `backdrop`, the bar lays a fading copy of the backdrop's
// strip over the content (one small quad); without one, the content is
// rendered through a fading layer (a pass over the whole page).
Item {
    id: bar

    // The scrolling content; it makes room for the bar through its top margin.
    required property Flickable flickable
    property alias title: pageHeader.title
    property alias subtitle: pageHeader.subtitle
    property alias back: pageHeader.back
    property alias backTitle: pageHeader.backTitle
    property alias trailingTitle: pageHeader.trailingTitle
    property alias trailingAction: pageHeader.trailingAction
    property alias headerAccessory: pageHeader.headerAccessory
    // What lies under the page (usually the window's backdrop), or null.
    property Item backdrop: null
    readonly property real fadeLength: 28

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.top: parent ? parent.top : undefined
    height: pageHeader.implicitHeight + 14

    ShaderEffect {
        visible: bar.backdrop !== null
        width: bar.width
        height: bar.height
        readonly property variant source: ShaderEffectSource {
            sourceItem: bar.backdrop
            sourceRect: bar.backdrop ? bar.stripOfBackdrop(bar.width, bar.height) : Qt.rect(0, 0, 0, 0)
        }
        readonly property real fadeEnd: bar.height
        readonly property real fadeLength: bar.fadeLength
        readonly property real covering: 1
        fragmentShader: "qrc:/qt/qml/Velmo/Browse/shaders/scroll_edge_fade.frag.qsb"
    }

    PageHeader {
        id: pageHeader
        x: 20
        y: 4
        width: bar.width - 40
        height: implicitHeight
    }

    Binding {
        target: bar.flickable
        property: "topMargin"
        value: bar.height
    }

    Component {
        id: fade
        ShaderEffect {
            readonly property real fadeEnd: bar.height
            readonly property real fadeLength: bar.fadeLength
            readonly property real covering: 0
            fragmentShader: "qrc:/qt/qml/Velmo/Browse/shaders/scroll_edge_fade.frag.qsb"
        }
    }

    Component.onCompleted: {
        if (backdrop !== null)
            return
        flickable.layer.enabled = true
        flickable.layer.effect = fade
    }

    function stripOfBackdrop(width, height) {
        const origin = bar.mapToItem(bar.backdrop, 0, 0)
        return Qt.rect(origin.x, origin.y, width, height)
    }
}
