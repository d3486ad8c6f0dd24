import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Detail

// One track of the album page: its number or the playing indicator, title
// and (when it is not the album's) artist, the favourite heart, duration and
// the track menu's button. Texts from tags are shown as typed.
Item {
    id: row

    required property int index
    required property string libraryID
    required property string number
    required property string title
    required property string artist
    required property bool showsArtist
    required property string duration
    required property string indicator
    required property bool favorite
    required property bool inspected

    signal clicked()
    signal doubleClicked()
    signal menuRequested()

    implicitHeight: 52
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title + (row.showsArtist ? ", " + row.artist : "") + ", " + row.duration
    Accessible.selected: row.inspected

    Rectangle {
        objectName: "albumTrack.highlight"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 10
        radius: 8
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.11)
        visible: row.inspected
    }

    // Moved by the mouse until the drag leaves for the platform's, which
    // carries the row's library id as plain text.
    Item {
        id: dragProxy
        Drag.dragType: Drag.None
        Drag.supportedActions: Qt.CopyAction
        Drag.mimeData: ({ "text/plain": row.libraryID })
    }

    MouseArea {
        objectName: "albumTrack.mouse"
        anchors.fill: parent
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
        onPressed: (event) => {
            if (event.button === Qt.RightButton)
                row.menuRequested()
        }
        onClicked: (event) => {
            if (event.button === Qt.LeftButton)
                row.clicked()
        }
        onDoubleClicked: (event) => {
            if (event.button === Qt.LeftButton)
                row.doubleClicked()
        }
        onReleased: { dragProxy.x = 0; dragProxy.y = 0 }
    }

    Row {
        id: content
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        anchors.leftMargin: 26
        anchors.rightMargin: 22
        spacing: 12

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 20
            Icon {
                objectName: "albumTrack.indicator"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.indicator !== ""
                name: row.indicator !== "" ? row.indicator : "pause.fill"
                size: 13
                color: Theme.accent
            }
            Text {
                objectName: "albumTrack.number"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.indicator === ""
                text: row.number
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("caption").pixelSize
                color: Theme.secondaryText
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 24 - (row.favorite ? heart.width + content.spacing : 0) - 46 - 22
                   - 4 * content.spacing
            spacing: 2
            Text {
                objectName: "albumTrack.title"
                width: parent.width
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
                objectName: "albumTrack.artist"
                width: parent.width
                visible: row.showsArtist
                text: row.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("caption").pixelSize
                color: Theme.secondaryText
            }
        }

        Item {
            id: heart
            objectName: "albumTrack.favorite"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.favorite
            width: 14
            height: 14
            Accessible.role: Accessible.Graphic
            Accessible.name: "Favorite"
            Icon {
                anchors.centerIn: parent
                name: "heart.fill"
                size: 11
                color: "#ff4f9a"
            }
        }

        Text {
            objectName: "albumTrack.duration"
            anchors.verticalCenter: parent.verticalCenter
            width: 46
            horizontalAlignment: Text.AlignRight
            text: row.duration
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            color: Theme.secondaryText
        }

        ToolButton {
            objectName: "albumTrack.menu"
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            padding: 0
            focusPolicy: Qt.NoFocus
            Accessible.name: "More actions for " + row.title
            contentItem: Icon {
                name: "ellipsis"
                size: 14
                color: Theme.secondaryText
            }
            background: Item { }
            onClicked: row.menuRequested()
        }
    }
}
