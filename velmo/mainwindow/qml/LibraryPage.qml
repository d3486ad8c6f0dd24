import QtQuick
import Velmo.Browse

// A library page: its content scrolls under the persistent header, which
// holds the title and the window's controls and fades the content out as
// it passes beneath, over the window's backdrop. The content is the page's
// own issue; until then the list is empty.
Item {
    id: page

    property string title
    // The window's controls for the page header; none when they are elsewhere.
    property Item headerAccessory: null
    // What lies under the page: the window's backdrop.
    property Item backdrop: null
    readonly property Flickable content: content

    Flickable {
        id: content
        objectName: "libraryPage.content"
        anchors.fill: parent
        contentWidth: width
        boundsBehavior: Flickable.StopAtBounds
    }

    PersistentHeader {
        objectName: "persistentHeader"
        flickable: content
        backdrop: page.backdrop
        title: page.title
        headerAccessory: page.headerAccessory
    }
}
