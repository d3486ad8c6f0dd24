import QtQuick
import Velmo.Design
import Velmo.Browse

// A page backdrop over a click target, under a page header: clicks go
// through the backdrop to what lies below it.
Item {
    id: page

    required property BackdropArtwork artwork
    property bool playlist: false
    property int clicks: 0

    MouseArea {
        objectName: "below"
        anchors.fill: parent
        onClicked: page.clicks += 1
    }

    Loader {
        objectName: "backdrop"
        anchors.fill: parent
        sourceComponent: page.playlist ? playlistBackdrop : albumBackdrop
    }

    Component {
        id: albumBackdrop
        AlbumBackdrop { artworkKey: page.artwork.artworkKey }
    }
    Component {
        id: playlistBackdrop
        PlaylistBackdrop { artworkKey: page.artwork.artworkKey }
    }

    PageHeader {
        width: parent.width
        title: page.playlist ? "Road Trip" : "Blue Hours"
        subtitle: page.playlist ? "3 songs" : "Ada Lane · 2021"
    }
}
