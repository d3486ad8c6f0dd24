import QtQuick
import Velmo.Design
import Velmo.Artists

// An Apple Music artist's round picture from the portrait store, or a note on
// a quiet fill until it has arrived (or when it cannot be shown).
//   portraits: the application's ArtistPortraitStore
//   artistId:  the catalogue artist ID
//   artwork:   the artist's artwork address template ("{w}x{h}"), a plain
//              address, or empty when the catalogue has none
//   size:      the side, in points
Item {
    id: root

    property QtObject portraits
    property string artistId
    property string artwork
    property real size: 54

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    AppleMusicArtistPortrait {
        id: portrait
        portraits: root.portraits
        artistId: root.artistId
        artwork: root.artwork
    }

    Rectangle {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        visible: picture.status !== Image.Ready
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05)

        Icon {
            objectName: "appleMusicArtistArtwork.placeholder"
            anchors.centerIn: parent
            name: "music.note"
            size: Theme.font(portrait.placeholderFont(root.size)).pixelSize
            color: Theme.secondaryText
        }
    }
    Image {
        id: picture
        objectName: "appleMusicArtistArtwork.picture"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        source: portrait.source
        sourceSize: Qt.size(root.size * 2, root.size * 2)
        fillMode: Image.PreserveAspectCrop
        cache: false
    }
}
