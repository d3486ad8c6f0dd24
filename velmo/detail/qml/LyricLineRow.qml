import QtQuick
import Velmo.Design

// One lyric line: its text can be selected and copied; a click (not a drag)
// on a line of synced lyrics asks to seek there.
Item {
    id: row

    required property int index
    required property string text
    required property bool current
    required property bool past
    required property bool seekable

    signal seekRequested()

    objectName: "lyricLine." + index
    implicitHeight: line.implicitHeight
    activeFocusOnTab: seekable
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: seekable ? "Seek playback to this lyric" : ""
    Accessible.onPressAction: if (seekable) row.seekRequested()

    Keys.onPressed: (event) => {
        if (seekable && (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            row.seekRequested()
            event.accepted = true
        }
    }

    TextEdit {
        id: line
        objectName: row.objectName + ".text"
        width: parent.width
        text: row.text
        readOnly: true
        selectByMouse: true
        activeFocusOnPress: false
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.font("title3").pixelSize
        font.weight: row.current ? Font.Bold : Font.Medium
        color: row.current ? Theme.accent : Theme.secondaryText
        opacity: row.past ? 0.45 : 1
        selectionColor: Theme.accent
        selectedTextColor: "white"
        Accessible.role: Accessible.StaticText
        Accessible.name: row.text

        Behavior on color {
            enabled: !Theme.reduceMotion
            ColorAnimation { duration: 220; easing.type: Easing.InOutQuad }
        }

        // A tap gives way to the text's own drag, which selects.
        TapHandler {
            enabled: row.seekable
            onTapped: row.seekRequested()
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        visible: row.activeFocus
        color: "transparent"
        border.color: Theme.accent
        border.width: 1
        radius: 4
    }
}
