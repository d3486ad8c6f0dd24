import QtQuick
import Velmo.Shell
import Velmo.MainWindow

// A page not built yet: its header with the title and the back control, and
// the controls the window hands the header.
Item {
    id: page

    property string title
    property string backLabel
    // The window's controls for the page header; none when they are elsewhere.
    property Item headerAccessory: null
    signal back()

    PageHeader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: page.title
        backLabel: page.backLabel
        accessory: page.headerAccessory
        onBack: page.back()
    }
}
