import QtQuick
import Velmo.Browse

// A page not built yet: its header with the title and the back control, and
// the controls the window hands the header; below the window toolbar's band
// while that holds the controls.
Item {
    id: page

    property string title
    property string backTitle
    // Room left at the top for the window toolbar.
    property real topInset: 0
    // The window's controls for the page header; none when they are elsewhere.
    property Item headerAccessory: null
    signal back()

    PageHeader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: page.topInset
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        height: implicitHeight
        title: page.title
        backTitle: page.backTitle
        back: page.backTitle !== "" ? function() { page.back() } : null
        headerAccessory: page.headerAccessory
    }
}
