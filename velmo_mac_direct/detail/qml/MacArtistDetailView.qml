import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Velmo.Shell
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
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        header: Item { width: 1; height: page.margin }
        footer: Item { width: 1; height: page.margin }

        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice {
                roleValue: "header"
                ArtistPageHeader {
                    x: page.margin
                    width: page.innerWidth
                    artistPage: page.model
                }
            }
            DelegateChoice {
                roleValue: "notes"
                ArtistNotesBlock {
                    x: page.margin
                    width: page.innerWidth
                    artistPage: page.model
                }
            }
            DelegateChoice {
                roleValue: "albumsHeading"
                Heading {
                    objectName: "artistPage.albumsHeading"
                    text: "Albums"
                    bottomPadding: 16
                }
            }
            DelegateChoice {
                roleValue: "albums"
                ArtistAlbumsRow {
                    x: page.margin
                    width: page.innerWidth
                    artistPage: page.model
                    onAlbumMenuRequested: (album) => { if (page.model.openAlbumMenu(album)) albumMenu.popupEntries() }
                }
            }
            DelegateChoice {
                roleValue: "songsHeading"
                Heading {
                    objectName: "artistPage.songsHeading"
                    text: "Songs"
                    // The sections' gap after the albums, then the heading's own.
                    topPadding: 28 - 24
                    bottomPadding: 14
                }
            }
            DelegateChoice {
                roleValue: "song"
                ArtistSongRow {
                    x: page.margin
                    width: page.innerWidth
                    onClicked: page.model.clickSong(song)
                    onDoubleClicked: page.model.doubleClickSong(song)
                    onMenuRequested: if (page.model.openTrackMenu(song)) trackMenu.popupEntries()
                }
            }
        }
    }

    component Heading: Text {
        x: page.margin
        width: page.innerWidth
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
