import QtQuick
import Velmo.Browse

// A page header pinned over the top of a page's Flickable: the content
// starts below it, scrolls under it and fades out as it passes beneath.
Item {
    id: bar

    // The scrolling content; it makes room for the bar through its top margin.
    required property Flickable flickable
    property alias title: pageHeader.title
    property alias subtitle: pageHeader.subtitle
    property alias back: pageHeader.back
    property alias trailingTitle: pageHeader.trailingTitle
    property alias trailingAction: pageHeader.trailingAction
    property alias headerAccessory: pageHeader.headerAccessory

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.top: parent ? parent.top : undefined
    height: pageHeader.implicitHeight + 14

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
            readonly property real fadeLength: 28
            fragmentShader: "qrc:/qt/qml/Velmo/Browse/shaders/scroll_edge_fade.frag.qsb"
        }
    }

    Component.onCompleted: {
        flickable.layer.enabled = true
        flickable.layer.effect = fade
    }
}
