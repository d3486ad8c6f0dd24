import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// The artist page: one list for the header card, the notes block, the album
// tiles in rows and the songs, so that only the rows in view exist. Every
// rule, text and state is the model's.
Item {
    id: page

    required property MacArtistDetailModel model
    // Room left at the top for the window toolbar.
    property real topInset: 0
    readonly property ListView list: list
    readonly property real margin: 30
    readonly property real innerWidth: list.width - 2 * margin

    onInnerWidthChanged: page.model.setContentWidth(innerWidth)
    Component.onCompleted: page.model.setContentWidth(innerWidth)

    ListView {
        id: list
        objectName: "artistPage.list"
        anchors.fill: parent
        anchors.topMargin: page.topInset
        clip: true
        model: page.model.rows
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        keyNavigationEnabled: false
        currentIndex: -1
        Accessible.name: page.model.name
        ScrollBar.vertical: ScrollBar {
            objectName: "artistPage.scrollBar"
            policy: ScrollBar.AlwaysOn
            Accessible.name: "Artist page scroll bar"
        }

        header: Item { width: 1; height: page.margin }
        footer: Item { width: 1; height: page.margin }

        // One delegate for every kind of row: the kind's view is loaded in it.
        delegate: Item {
            id: cell
            required property string kind
            required property int song
            required property bool divider
            required property int firstAlbum
            required property int albumCount
            required property int albumsRevision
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

            width: ListView.view ? ListView.view.width : 0
            height: content.item ? content.item.implicitHeight : 0

            Loader {
                id: content
                x: page.margin
                width: page.innerWidth
                sourceComponent: ({
                    "header": headerRow,
                    "notes": notesRow,
                    "albumsHeading": albumsHeading,
                    "albums": albumsRow,
                    "songsHeading": songsHeading,
                    "song": songRow
                })[cell.kind] ?? null
            }

            Component {
                id: headerRow
                ArtistPageHeader { artistPage: page.model }
            }
            Component {
                id: notesRow
                ArtistNotesBlock { artistPage: page.model }
            }
            Component {
                id: albumsHeading
                Heading {
                    objectName: "artistPage.albumsHeading"
                    text: "Albums"
                    bottomPadding: 16
                }
            }
            Component {
                id: albumsRow
                ArtistAlbumsRow {
                    artistPage: page.model
                    firstAlbum: cell.firstAlbum
                    albumCount: cell.albumCount
                    albumsRevision: cell.albumsRevision
                    onAlbumMenuRequested: (album) => { if (page.model.openAlbumMenu(album)) albumMenu.popupEntries() }
                }
            }
            Component {
                id: songsHeading
                Heading {
                    objectName: "artistPage.songsHeading"
                    text: "Songs"
                    // The sections' gap after the albums, then the heading's own.
                    topPadding: 28 - 24
                    bottomPadding: 14
                }
            }
            Component {
                id: songRow
                ArtistSongRow {
                    song: cell.song
                    divider: cell.divider
                    libraryID: cell.libraryID
                    title: cell.title
                    artist: cell.artist
                    album: cell.album
                    duration: cell.duration
                    artworkKey: cell.artworkKey
                    seed: cell.seed
                    current: cell.current
                    favorite: cell.favorite
                    selected: cell.selected
                    onClicked: page.model.clickSong(cell.song)
                    onDoubleClicked: page.model.doubleClickSong(cell.song)
                    onMenuRequested: if (page.model.openTrackMenu(cell.song)) trackMenu.popupEntries()
                }
            }
        }
    }

    component Heading: Text {
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.font("title2").pixelSize
        font.weight: Font.Bold
        color: Theme.primaryText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ContextMenu {
        id: albumMenu
        objectName: "artistPage.albumMenu"
        model: page.model.albumMenu
    }
    ContextMenu {
        id: trackMenu
        objectName: "artistPage.trackMenu"
        model: page.model.trackMenu
    }
}
