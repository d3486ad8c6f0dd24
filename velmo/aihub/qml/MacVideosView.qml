import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.AIHub

// The Videos screen: the filter and "Refresh" over a grid of artist tiles,
// or, with Online Features off, only a note saying so. The grid builds only
// the tiles in view. Every rule and text is the model's.
HubScreenFrame {
    id: screen
    objectName: "videos"

    required property MacVideosViewModel model

    title: model.headerTitle
    subtitle: model.headerSubtitle
    spacing: 22

    Component.onCompleted: model.appeared()
    Component.onDestruction: model.disappeared()

    ContentUnavailable {
        objectName: "videos.offline"
        visible: !screen.model.online
        width: parent.width
        height: visible ? Math.max(360, implicitHeight) : 0
        symbol: "wifi.slash"
        title: "Online Features are off"
        message: "Turn them on in Settings to resolve current YouTube results."
    }

    Item {
        objectName: "videos.searchRow"
        visible: screen.model.online
        width: parent.width
        height: Math.max(search.implicitHeight, refresh.implicitHeight)

        FieldBox {
            id: search
            objectName: "videos.search"
            anchors.verticalCenter: parent.verticalCenter
            width: 320
            placeholderText: "Search artists"
            Accessible.name: "Search artists"
            text: screen.model.artist
            onTextEdited: screen.model.artist = text
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: refresh.left
            anchors.rightMargin: 12
            spacing: 8
            visible: screen.model.isWorking
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                running: screen.model.isWorking
                width: 18
                height: 18
            }
            Text {
                objectName: "videos.working"
                anchors.verticalCenter: parent.verticalCenter
                text: "Refreshing videos\u2026"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("callout").pixelSize
                color: Theme.secondaryText
            }
        }
        BorderedButton {
            id: refresh
            objectName: "videos.refresh"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            text: "Refresh"
            onClicked: screen.model.refresh()
        }
    }

    HubLazyGrid {
        id: area
        objectName: "videos.grid"
        visible: screen.model.online
        width: parent.width
        flickable: screen.flickable
        model: screen.model.tiles
        minimumCellWidth: 320
        cellHeight: 210

        delegate: Item {
            id: cell
            required property string name
            required property string caption
            required property string thumbnail
            width: area.cellWidth
            height: area.cellHeight

            VideoTile {
                objectName: "videoTile." + cell.name
                width: cell.width
                height: cell.height
                name: cell.name
                caption: cell.caption
                thumbnail: cell.thumbnail
                onClicked: screen.model.open(cell.name)
            }
        }
    }
}
