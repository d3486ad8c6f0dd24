import QtQuick

// Two widths that depend on each other.
Item {
    width: 200
    height: 100

    Rectangle {
        id: first
        width: second.width + 1
        height: 10
    }
    Rectangle {
        id: second
        width: first.width + 1
        height: 10
    }
}
