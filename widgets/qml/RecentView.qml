import QtQuick
import Velmo.Widgets

// The Recently Added layout: the header over a grid of covers, or over the
// empty state's sentence.
Item {
    id: view

    required property var display
    required property int revision

    readonly property var cells: display.cells
    readonly property int columns: display.columns
    readonly property real cellSide: (width - (columns - 1) * 8) / columns

    function linkAt(x, y) {
        for (let i = 0; i < repeater.count; ++i) {
            const cell = repeater.itemAt(i)
            const point = view.mapToItem(cell, x, y)
            if (cell.contains(point))
                return cell.link
        }
        return view.display.link
    }

    Column {
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        visible: view.cells.length > 0
        WidgetHeaderRow {
            symbol: view.display.headerSymbol
            label: view.display.headerText
        }
        Grid {
            columns: view.columns
            columnSpacing: 8
            rowSpacing: 8
            Repeater {
                id: repeater
                model: view.cells
                WidgetCover {
                    required property var modelData
                    readonly property string link: modelData.link
                    width: view.cellSide
                    height: view.cellSide
                    cornerRadius: 9
                    strokeOpacity: 0.08
                    file: modelData.artworkFile ?? ""
                    revision: view.revision
                }
            }
        }
    }
    Item {
        anchors.fill: parent
        visible: view.cells.length === 0
        WidgetHeaderRow {
            id: emptyHeader
            symbol: view.display.headerSymbol
            label: view.display.headerText
        }
        Text {
            anchors { left: parent.left; right: parent.right; top: emptyHeader.bottom; topMargin: 8; bottom: parent.bottom }
            text: view.display.emptyText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 13
        }
    }
}
