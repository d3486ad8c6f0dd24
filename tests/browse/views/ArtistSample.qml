import QtQuick
import Velmo.Design
import Velmo.Browse

// An artist page's top: the wide photo framed on its subject, and the round
// photo over it.
Item {
    id: page

    required property MacSmartArtistBackdrop backdrop
    required property MacArtistArtwork artwork

    VinylField {
        anchors.fill: parent
    }

    Item {
        objectName: "backdropFrame"
        width: parent.width
        height: 260
        clip: true

        SmartArtistBackdrop {
            objectName: "smartBackdrop"
            anchors.fill: parent
            model: page.backdrop
        }
    }

    ArtistArtwork {
        objectName: "artistPhoto"
        x: 40
        y: 200
        width: 140
        height: 140
        model: page.artwork
    }
}
