import QtQuick

// A row's mouse area that also drags: moved by the mouse until the drag
// leaves for the platform's, which carries the row's library id as plain text.
MouseArea {
    id: area

    required property string libraryID
    property int dragActions: Qt.CopyAction

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    drag.target: dragProxy
    drag.threshold: 6
    drag.onActiveChanged: {
        if (!drag.active)
            return
        dragProxy.Drag.active = true
        dragProxy.Drag.startDrag()
        dragProxy.Drag.active = false
        dragProxy.x = 0
        dragProxy.y = 0
    }
    onReleased: { dragProxy.x = 0; dragProxy.y = 0 }

    Item {
        id: dragProxy
        Drag.dragType: Drag.None
        Drag.supportedActions: area.dragActions
        Drag.mimeData: ({ "text/plain": area.libraryID })
    }
}
