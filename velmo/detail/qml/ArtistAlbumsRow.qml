import QtQuick
import Velmo.Browse
import Velmo.Detail

// One row of the artist page's album tiles: the albums from `firstAlbum`,
// as many as the page's columns take.
Item {
    id: row

    required property MacArtistDetailModel artistPage
    required property int firstAlbum
    required property int albumCount
    required property int albumsRevision

    signal albumMenuRequested(int album)

    implicitHeight: tiles.implicitHeight + 24

    Row {
        id: tiles
        spacing: 20

        Repeater {
            model: row.albumCount
            AlbumTile {
                id: tile
                required property int index
                readonly property int album: row.firstAlbum + index
                readonly property var info: row.albumsRevision >= 0 ? row.artistPage.albumTile(album) : ({})
                objectName: "artistPage.album." + album
                width: row.artistPage.albumTileWidth
                albumKey: info.albumKey ?? ""
                title: info.title ?? ""
                artist: info.artist ?? ""
                summary: info.summary ?? ""
                artworkKey: info.artworkKey ?? ""
                seed: info.seed ?? ""
                monogramSource: info.monogramSource ?? ""
                selected: false
                onActivated: row.artistPage.openAlbum(album)
                onActivatedTwice: row.artistPage.openAlbum(album)
                onMenuRequested: row.albumMenuRequested(album)
            }
        }
    }
}
