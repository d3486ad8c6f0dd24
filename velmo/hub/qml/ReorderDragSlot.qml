import QtQuick
import Velmo.Hub

// One place of a reorderable order: its content may be dragged by any part
// of it, buttons included, and the platform carries `value` as plain text.
// A drag of the same order passing over the place takes it. However the
// drag ends (dropped, cancelled, let go outside), the order hears of it, so
// plain text dragged in later from another program reorders nothing.
Item {
    id: slot

    // The ReorderableOrder the place belongs to.
    required property QtObject order
    required property string value
    property alias threshold: surface.threshold
    default property alias content: surface.data

    ReorderDragSurface {
        id: surface
        objectName: slot.objectName + ".surface"
        width: parent.width
        height: parent.height
        onDragStarted: {
            // The order outlives a place the drag's changes may remove.
            const order = slot.order
            order.beginDrag(slot.value)
            dragProxy.Drag.active = true
            dragProxy.Drag.startDrag(Qt.MoveAction)
            order.endDrag()
            dragProxy.Drag.active = false
        }

        Item {
            id: dragProxy
            Drag.dragType: Drag.None
            Drag.supportedActions: Qt.MoveAction
            Drag.mimeData: ({ "text/plain": slot.value })
        }
    }

    DropArea {
        objectName: slot.objectName + ".drop"
        anchors.fill: parent
        keys: ["text/plain"]
        onEntered: (drag) => {
            slot.order.dragOver(slot.value)
            drag.accept(Qt.MoveAction)
        }
        onDropped: (drop) => drop.accept(Qt.MoveAction)
    }
}
