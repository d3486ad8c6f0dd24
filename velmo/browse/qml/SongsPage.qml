import QtQuick
import Velmo.Design
import Velmo.Browse

// The songs list (Songs and Favorites) under the persistent header, or the
// empty state. Clicks, Ctrl/Shift-clicks, Shift+arrows and Ctrl+A select
// through the model; a double click plays the listed songs from the row on;
// a row drags its library id as plain text.
Item {
    id: page

    required property SongListModel model
    property string title
    property string subtitle
    property string emptyTitle
    property string emptyMessage
    property Item headerAccessory: null
    property Item backdrop: null
    readonly property ListView list: list

    signal trackMenuRequested(string libraryID)

    ListView {
        id: list
        objectName: "songs.list"
        anchors.fill: parent
        leftMargin: 20
        rightMargin: 20
        bottomMargin: 20
        visible: page.model.count > 0
        model: visible ? page.model : null
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: false
        Accessible.role: Accessible.List
        Accessible.name: page.title
        currentIndex: -1

        header: Item { width: 1; height: 8 }

        delegate: SongRow {
            id: songRow
            required property int index
            required property string libraryID
            required property bool selected
            objectName: "songRow." + index
            width: ListView.view ? ListView.view.width - 40 : 0
            Accessible.role: Accessible.ListItem
            Accessible.name: title + ", " + artist
            Accessible.selected: selected

            Rectangle {
                objectName: "songRow.focusRing"
                anchors.fill: parent
                visible: list.activeFocus && page.model.cursorRow === songRow.index
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: Theme.accent
            }

            Rectangle {
                anchors.fill: parent
                z: -1
                radius: 8
                color: songRow.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b,
                                                  list.activeFocus ? 0.32 : 0.18)
                                        : "transparent"
            }

            LibraryIDDragArea {
                id: mouse
                objectName: "songRow.mouse"
                anchors.fill: parent
                libraryID: songRow.libraryID
                onPressed: (event) => {
                    list.forceActiveFocus()
                    if (event.button === Qt.RightButton)
                        page.trackMenuRequested(songRow.libraryID)
                }
                onClicked: (event) => {
                    if (event.button === Qt.LeftButton)
                        page.model.click(songRow.index, event.modifiers)
                }
                onDoubleClicked: (event) => {
                    if (event.button === Qt.LeftButton)
                        page.model.play(songRow.index)
                }
            }
        }

        Keys.onPressed: (event) => {
            const extend = (event.modifiers & Qt.ShiftModifier) !== 0
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                page.model.moveCursor(event.key === Qt.Key_Up ? -1 : 1, extend)
                if (page.model.cursorRow >= 0)
                    list.positionViewAtIndex(page.model.cursorRow, ListView.Contain)
                event.accepted = true
            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && page.model.cursorRow >= 0) {
                page.model.play(page.model.cursorRow)
                event.accepted = true
            } else if (event.matches(StandardKey.SelectAll)) {
                page.model.selectAll()
                event.accepted = true
            } else if (event.key === Qt.Key_Menu && page.model.cursorRow >= 0) {
                page.trackMenuRequested(page.model.libraryID(page.model.cursorRow))
                event.accepted = true
            }
        }
    }

    // The list holds the focus before any row is chosen.
    Rectangle {
        objectName: "songs.focusRing"
        anchors.fill: list
        anchors.topMargin: emptyHeader.height
        visible: list.activeFocus && page.model.cursorRow < 0
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: Theme.accent
    }

    ContentUnavailable {
        objectName: "songs.empty"
        anchors.fill: parent
        anchors.topMargin: emptyHeader.height
        visible: page.model.count === 0
        title: page.emptyTitle
        message: page.emptyMessage
    }

    PersistentHeader {
        id: emptyHeader
        objectName: "persistentHeader"
        flickable: list
        backdrop: page.backdrop
        title: page.title
        subtitle: page.subtitle
        headerAccessory: page.headerAccessory
    }
}
