import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Browse
import Velmo.PlayerViews

// The inspector's Up Next: the player's queue with covers under "Playing
// from …", the current track lit. A click plays a row from its start, a
// drag moves it, and its menu removes it from Up Next or from the library.
// It draws no background of its own.
Item {
    id: pane
    objectName: "queueInspector"

    property QtObject paneModel: null
    property QtObject playerModel: null
    readonly property QueueListModel queue: playerModel ? playerModel.queue : null

    ContentUnavailable {
        objectName: "queueInspector.empty"
        anchors.fill: parent
        visible: pane.queue !== null && pane.queue.count === 0
        symbol: "list.bullet"
        title: "Nothing Queued"
        message: "Use a song menu to add music to Up Next."
    }

    ListView {
        id: list
        objectName: "queueInspector.list"
        anchors.fill: parent
        visible: pane.queue !== null && pane.queue.count > 0
        clip: true
        model: pane.queue
        boundsBehavior: Flickable.StopAtBounds
        interactive: !list.dragging
        Accessible.role: Accessible.List
        Accessible.name: "Up Next"
        ScrollBar.vertical: ScrollBar {
            Accessible.name: "Up Next"
        }

        // The row being dragged and where it would land.
        property int dragFrom: -1
        property int dragTo: -1
        readonly property bool dragging: dragFrom >= 0

        function rowAt(contentY) {
            const row = list.indexAt(10, contentY)
            if (row >= 0)
                return row
            return contentY < 0 ? 0 : list.count - 1
        }

        header: Text {
            objectName: "queueInspector.source"
            width: list.width
            height: visible ? 34 : 0
            visible: pane.queue !== null && pane.queue.sourceText !== ""
            leftPadding: 16
            rightPadding: 16
            verticalAlignment: Text.AlignVCenter
            text: pane.queue ? pane.queue.sourceText : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            font.weight: Font.DemiBold
            color: Theme.secondaryText
        }

        delegate: Item {
            id: row
            objectName: "queueInspector.row." + index

            required property int index
            required property string title
            required property string artist
            required property string duration
            required property bool current
            required property string artworkKey
            required property string artworkSeed
            required property string monogramSource

            width: ListView.view.width
            height: 54
            z: list.dragFrom === index ? 2 : 1
            transform: Translate { y: list.dragFrom === row.index ? mouse.dragOffset : 0 }
            Accessible.role: Accessible.ListItem
            Accessible.name: row.title + ", " + row.artist

            Rectangle {
                objectName: "queueInspector.row.highlight"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                radius: 8
                color: Theme.accent
                opacity: row.current ? 0.12 : 0
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 18
                spacing: 10

                ArtworkView {
                    Layout.preferredWidth: 38
                    Layout.preferredHeight: 38
                    artworkKey: row.artworkKey
                    seed: row.artworkSeed
                    monogramSource: row.monogramSource
                    cornerRadius: 6
                    shadowed: false
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        objectName: "queueInspector.row.title"
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("callout").pixelSize
                        font.weight: Font.Medium
                        color: Theme.primaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.artist
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.font("caption")
                        color: Theme.secondaryText
                    }
                }
                Text {
                    text: row.duration
                    textFormat: Text.PlainText
                    font: Theme.font("caption", true)
                    color: Theme.tertiaryText
                }
            }

            QueueRowMouseArea {
                id: mouse
                anchors.fill: parent
                listView: list
                row: row.index
                queue: pane.queue
                onMenuRequested: rowMenu.openFor(row.index)
            }
        }
    }

    Menu {
        id: rowMenu
        objectName: "queueInspector.menu"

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
            removable = pane.queue.openMenu(row)
            popup()
        }

        MenuItem {
            objectName: "queueInspector.menu.removeFromQueue"
            text: "Remove from Up Next"
            visible: rowMenu.removable
            height: visible ? implicitHeight : 0
            palette.text: "#e5484d"
            palette.windowText: "#e5484d"
            onTriggered: pane.queue.removeMenuRowFromQueue()
        }
        MenuSeparator { }
        MenuItem {
            objectName: "queueInspector.menu.removeFromLibrary"
            text: "Remove from Library"
            palette.text: "#e5484d"
            palette.windowText: "#e5484d"
            onTriggered: pane.queue.removeMenuRowFromLibrary()
        }
    }
}
