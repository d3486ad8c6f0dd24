import QtQuick

// A grid of equal cells inside a hub screen's scrolling column that makes
// only the cells in view: it takes the height of all its rows, and its view
// slides along the frame's scrolling column showing the rows under the
// window. Columns are as many as fit at `minimumCellWidth`, sharing the
// width; delegates read `cellWidth` and `cellHeight` from it.
Item {
    id: area

    // The frame's Flickable, whose content holds the grid at any depth.
    required property Flickable flickable
    property alias model: view.model
    property alias delegate: view.delegate
    property real minimumCellWidth: 320
    property real cellHeight: 200
    property real columnSpacing: 15
    property real rowSpacing: 15
    readonly property int count: view.count
    readonly property int columns: Math.max(1, Math.floor((width + columnSpacing) / (minimumCellWidth + columnSpacing)))
    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
    readonly property real rowHeight: cellHeight + rowSpacing
    readonly property int rows: Math.ceil(view.count / columns)
    // Where the grid's top lies in the scrolling content.
    readonly property real topInContent: {
        let top = 0
        for (let item = area; item && item !== flickable.contentItem; item = item.parent)
            top += item.y
        return top
    }

    implicitHeight: rows > 0 ? rows * rowHeight - rowSpacing : 0
    height: implicitHeight

    GridView {
        id: view
        objectName: area.objectName + ".view"
        interactive: false
        // Half a point over: the view's columns are the floor of a quotient
        // that rounding may leave just under the grid's own count.
        width: area.width + area.columnSpacing + 0.5
        // The part of the grid inside the window: nothing is made for a grid
        // further down the column.
        readonly property real shownTop: Math.max(0, area.flickable.contentY - area.topInContent)
        readonly property real shownBottom: Math.min(area.height,
                                                     area.flickable.contentY + area.flickable.height - area.topInContent)
        y: Math.min(shownTop, area.height)
        height: Math.max(0, shownBottom - y)
        contentY: y
        cellWidth: area.cellWidth + area.columnSpacing
        cellHeight: area.rowHeight
        cacheBuffer: 0
        reuseItems: true
    }
}
