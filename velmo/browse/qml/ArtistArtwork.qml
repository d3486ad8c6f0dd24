import QtQuick
import Velmo.Browse

// An artist's round photo: the square tile fitted into the space, clipped to
// a circle with a fine border.
Item {
    id: artwork

    required property MacArtistArtwork model
    readonly property real side: Math.min(width, height)

    Accessible.role: Accessible.Graphic
    Accessible.name: BrowseStyle.artistPhotoName(model.name)

    ArtworkView {
        anchors.centerIn: parent
        width: artwork.side
        height: artwork.side
        artworkKey: artwork.model.artworkKey
        seed: artwork.model.name
        monogramSource: artwork.model.name
        cornerRadius: artwork.side / 2
        borderOpacity: 0.14
        shadowed: false
    }
}
