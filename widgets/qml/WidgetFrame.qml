import QtQuick
import Velmo.Widgets

// A placed widget's window: a click opens the link under it, a drag moves
// the window, a right click asks for the menu.
WidgetContent {
    id: frame

    required property var widget

    kind: widget.kind
    display: widget.display
    revision: widget.revision

    MouseArea {
        property point pressedAt
        property point origin
        property bool dragging: false

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                frame.widget.requestMenu()
                return
            }
            dragging = false
            pressedAt = frame.widget.cursorPosition()
            origin = Qt.point(frame.Window.window.x, frame.Window.window.y)
        }
        onPositionChanged: {
            if (!(pressedButtons & Qt.LeftButton))
                return
            const cursor = frame.widget.cursorPosition()
            if (!dragging && Math.abs(cursor.x - pressedAt.x) + Math.abs(cursor.y - pressedAt.y) < 4)
                return
            dragging = true
            frame.Window.window.x = origin.x + cursor.x - pressedAt.x
            frame.Window.window.y = origin.y + cursor.y - pressedAt.y
        }
        onReleased: (mouse) => {
            if (mouse.button !== Qt.LeftButton)
                return
            if (dragging)
                frame.widget.finishMove()
            else
                frame.widget.activate(frame.linkAt(mouse.x, mouse.y))
            dragging = false
        }
    }
}
