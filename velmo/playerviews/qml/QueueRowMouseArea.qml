import QtQuick
import Velmo.PlayerViews

// A queue row's pointer: a click plays the row from its start, a press and
// drag moves it (the list view keeps `dragFrom` and `dragTo` and answers
// `rowAt`), a right click asks for the row's menu.
MouseArea {
    id: mouse

    required property Item listView
    required property int row
    required property QueueListModel queue
    property real dragOffset: 0
    property real pressY: 0
    signal menuRequested()

    acceptedButtons: Qt.LeftButton | Qt.RightButton

    onPressed: (event) => {
        pressY = event.y
        dragOffset = 0
    }
    onPositionChanged: (event) => {
        if (!(event.buttons & Qt.LeftButton))
            return
        if (listView.dragFrom < 0 && Math.abs(event.y - pressY) < 6)
            return
        listView.dragFrom = mouse.row
        dragOffset = event.y - pressY
        const point = mapToItem(listView.contentItem, event.x, event.y)
        listView.dragTo = listView.rowAt(point.y)
    }
    onReleased: (event) => {
        if (event.button !== Qt.LeftButton)
            return
        const from = listView.dragFrom
        const to = listView.dragTo
        listView.dragFrom = -1
        listView.dragTo = -1
        dragOffset = 0
        if (from < 0) {
            if (event.x >= 0 && event.y >= 0 && event.x < width && event.y < height)
                mouse.queue.play(mouse.row)
        } else if (to >= 0 && to !== from) {
            mouse.queue.move(from, to)
        }
    }
    onCanceled: {
        listView.dragFrom = -1
        listView.dragTo = -1
        dragOffset = 0
    }
    onClicked: (event) => {
        if (event.button === Qt.RightButton)
            mouse.menuRequested()
    }
}
