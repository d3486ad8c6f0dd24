import QtQuick
import Velmo.Design
import Velmo.Browse

// A song of the artist page: the song row on its slice of the songs panel
// (rounded at the first and last rows), and a divider unless it is last.
Item {
    id: row

    required property int song
    required property bool divider
    required property string libraryID
    required property string title
    required property string artist
    required property string album
    required property string duration
    required property string artworkKey
    required property string seed
    required property bool current
    required property bool favorite
    required property bool selected

    signal clicked()
    signal doubleClicked()
    signal menuRequested()

    objectName: "artistSong." + song
    readonly property bool first: song === 0
    implicitHeight: songRow.implicitHeight + (first ? 8 : 0) + (divider ? 0 : 8)
    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + artist

    // The panel's slice: its corners show only at the ends.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            y: row.first ? 0 : -20
            width: parent.width
            height: row.height + (row.first ? 0 : 20) + (row.divider ? 20 : 0)
            radius: 16
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(1, 1, 1, 0.64)
        }
    }

    Rectangle {
        x: 14
        y: row.first ? 8 : 0
        width: row.width - 28
        height: songRow.height
        radius: 8
        color: row.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) : "transparent"
    }

    SongRow {
        id: songRow
        x: 14
        y: row.first ? 8 : 0
        width: row.width - 28
        title: row.title
        artist: row.artist
        album: row.album
        duration: row.duration
        artworkKey: row.artworkKey
        seed: row.seed
        current: row.current
        favorite: row.favorite
    }

    Rectangle {
        visible: row.divider
        x: 72
        anchors.bottom: parent.bottom
        width: row.width - 72 - 14
        height: 1
        color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
    }

    LibraryIDDragArea {
        objectName: "artistSong.mouse"
        anchors.fill: parent
        libraryID: row.libraryID
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                row.menuRequested()
            else
                row.clicked()
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                row.doubleClicked()
        }
    }
}
