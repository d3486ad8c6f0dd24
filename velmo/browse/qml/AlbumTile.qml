import QtQuick
import Velmo.Design
import Velmo.Browse

// An album's tile: cover with the selection mark, title, artist and summary.
// A click selects at once and opens once no second click follows; a double
// click opens and plays. The tile takes both clicks of the pair before the
// page changes, so the next page never gets the second one.
Item {
    id: tile

    required property string albumKey
    required property string title
    required property string artist
    required property string summary
    required property string artworkKey
    required property string seed
    required property string monogramSource
    required property bool selected
    // The keyboard's place in the grid.
    property bool focusRing: false

    // The click: select now.
    signal clicked()
    // No second click came: open.
    signal activated()
    // The double click: open and play.
    signal activatedTwice()
    signal menuRequested()

    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: tile.title + ", " + tile.artist
    Accessible.onPressAction: { tile.clicked(); tile.activated() }

    Column {
        id: column
        width: tile.width
        spacing: 9

        ArtworkView {
            objectName: "albumTile.cover"
            width: tile.width
            height: width
            artworkKey: tile.artworkKey
            seed: tile.seed
            monogramSource: tile.monogramSource
            cornerRadius: 12

            Rectangle {
                objectName: "albumTile.focusRing"
                anchors.fill: parent
                anchors.margins: -3
                visible: tile.focusRing
                radius: 15
                color: "transparent"
                border.width: 3
                border.color: Theme.accent
            }

            Item {
                objectName: "albumTile.mark"
                visible: tile.selected
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 9
                width: 24
                height: 24
                Rectangle {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    radius: 8
                    color: "white"
                }
                Icon {
                    anchors.centerIn: parent
                    name: "checkmark.circle.fill"
                    size: 24
                    color: Theme.accent
                }
            }
        }
        Text {
            objectName: "albumTile.title"
            width: tile.width
            text: tile.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.font("headline")
            color: Theme.primaryText
        }
        Text {
            width: tile.width
            text: tile.artist
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.font("subheadline")
            color: Theme.secondaryText
        }
        Text {
            width: tile.width
            text: tile.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("caption")
            color: Theme.tertiaryText
        }
    }

    MouseArea {
        objectName: "albumTile.mouse"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property bool secondClick: false

        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton)
                tile.menuRequested()
        }
        onClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton || pending.running)
                return
            tile.clicked()
            pending.restart()
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton)
                return
            pending.stop()
            secondClick = true
        }
        // The pair is over only when the second button comes up.
        onReleased: {
            if (!secondClick)
                return
            secondClick = false
            tile.activatedTwice()
        }
    }

    Timer {
        id: pending
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: tile.activated()
    }
}
