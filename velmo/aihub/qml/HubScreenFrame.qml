import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse

// The page of a hub screen: a column of blocks, at most `maximumWidth`
// wide with its padding and centred in wider windows, scrolling under a
// header pinned at the top with the screen's title, subtitle and back
// control.
Item {
    id: frame

    property string title
    property string subtitle
    property var back: null
    // Beside the back chevron, where it leads; empty: the chevron alone.
    property string backTitle
    // The host's controls for the header; none when they are elsewhere.
    property Item headerAccessory: null
    // Room left at the top for the host's toolbar.
    property real topInset: 0
    property real spacing: 22
    property real topPadding: 30
    property real bottomPadding: 30
    property real leadingPadding: 30
    property real trailingPadding: 30
    property real maximumWidth: 1320
    // What lies under the page (usually the window's backdrop); null: the
    // frame lays its own vinyl field.
    property Item backdrop: null
    default property alias blocks: column.data
    readonly property alias flickable: scroll
    readonly property real columnWidth: column.width

    VinylField {
        id: ownBackdrop
        anchors.fill: parent
        visible: frame.backdrop === null
    }

    Flickable {
        id: scroll
        objectName: "hubScreenFrame.scroll"
        anchors.fill: parent
        anchors.topMargin: frame.topInset
        contentWidth: width
        contentHeight: column.implicitHeight + frame.topPadding + frame.bottomPadding
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            Accessible.name: frame.title + " scroll bar"
        }

        Column {
            id: column
            objectName: "hubScreenFrame.column"
            readonly property real frameWidth: Math.min(scroll.width, frame.maximumWidth)
            x: (scroll.width - frameWidth) / 2 + frame.leadingPadding
            y: frame.topPadding
            width: Math.max(0, frameWidth - frame.leadingPadding - frame.trailingPadding)
            spacing: frame.spacing
        }
    }

    PersistentHeader {
        objectName: "hubScreenFrame.header"
        flickable: scroll
        backdrop: frame.backdrop !== null ? frame.backdrop : ownBackdrop
        title: frame.title
        subtitle: frame.subtitle
        back: frame.back
        backTitle: frame.backTitle
        headerAccessory: frame.headerAccessory
        anchors.topMargin: frame.topInset
    }
}
