import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.PlayerViews

// Up Next: the player's queue, the current track lit. A click plays a row
// from its start, a drag moves it, and its menu removes it from Up Next or
// from the library. An empty queue shows that it is empty.
Item {
    id: view
    objectName: "queueView"

    required property QueueListModel queue

    implicitWidth: 390
    implicitHeight: 440

    Column {
        id: header
        objectName: "queueView.header"
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 2

        Text {
            objectName: "queueView.title"
            text: "Up Next"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title2").pixelSize
            font.weight: Font.Bold
            color: Theme.primaryText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "queueView.source"
            width: parent.width
            visible: view.queue.sourceText !== ""
            text: view.queue.sourceText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.font("caption")
            color: Theme.secondaryText
        }
    }

    ContentUnavailable {
        objectName: "queueView.empty"
        anchors.top: header.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: view.queue.count === 0
        symbol: "list.bullet"
        title: "Queue is empty"
    }

    ListView {
        id: list
        objectName: "queueView.list"
        anchors.top: header.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        visible: view.queue.count > 0
        clip: true
        model: view.queue
        boundsBehavior: Flickable.StopAtBounds
        interactive: !list.dragging
        Accessible.role: Accessible.List
        Accessible.name: "Up Next"
        ScrollBar.vertical: ScrollBar { }

        // The row being dragged and where it would land.
        property int dragFrom: -1
        property int dragTo: -1
        readonly property bool dragging: dragFrom >= 0

        // The row under a point of the list's content; past either end, the
        // nearest row.
        function rowAt(contentY) {
            const row = list.indexAt(10, contentY)
            if (row >= 0)
                return row
            return contentY < 0 ? 0 : list.count - 1
        }

        delegate: QueueRow {
            id: delegate
            objectName: "queueRow." + index
            width: ListView.view.width
            z: list.dragFrom === index ? 2 : 1
            transform: Translate { y: list.dragFrom === delegate.index ? mouse.dragOffset : 0 }

            QueueRowMouseArea {
                id: mouse
                anchors.fill: parent
                listView: list
                row: delegate.index
                queue: view.queue
                onMenuRequested: rowMenu.openFor(delegate.index)
            }
        }

        // Where a dragged row lands.
        Rectangle {
            objectName: "queueView.dropMark"
            visible: list.dragging && list.dragTo >= 0 && list.dragTo !== list.dragFrom
            readonly property Item target: list.dragTo >= 0 ? list.itemAtIndex(list.dragTo) : null
            x: 12
            width: list.width - 24
            height: 2
            radius: 1
            color: Theme.accent
            y: target ? target.y - list.contentY + (list.dragTo > list.dragFrom ? target.height - 1 : -1) : 0
            parent: list
        }
    }

    Menu {
        id: rowMenu
        objectName: "queueView.menu"

        property bool removable: false

        palette.highlight: Theme.accent
        palette.highlightedText: "white"
        palette.windowText: Theme.primaryText
        palette.text: Theme.primaryText
        palette.buttonText: Theme.primaryText
        palette.button: Theme.controlButton
        palette.window: Theme.controlWindow
        palette.base: Theme.controlBase

        function openFor(row) {
            removable = view.queue.openMenu(row)
            popup()
        }

        MenuItem {
            objectName: "queueView.menu.removeFromQueue"
            text: "Remove from Up Next"
            visible: rowMenu.removable
            height: visible ? implicitHeight : 0
            palette.text: "#e5484d"
            palette.windowText: "#e5484d"
            onTriggered: view.queue.removeMenuRowFromQueue()
        }
        MenuSeparator { }
        MenuItem {
            objectName: "queueView.menu.removeFromLibrary"
            text: "Remove from Library"
            palette.text: "#e5484d"
            palette.windowText: "#e5484d"
            onTriggered: view.queue.removeMenuRowFromLibrary()
        }
    }
}
