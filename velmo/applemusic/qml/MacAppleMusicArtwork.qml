import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.AppleMusic

// An Apple Music artwork tile: the picture asked for at the tile's pixel
// size, cropped to fill the square and rounded; without one (or until it
// arrives) the music-note placeholder on a faint fill.
Item {
    id: tile

    property string artworkTemplate
    property real size: 48
    property real cornerRadius: 8

    readonly property bool showsImage: picture.status === Image.Ready

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.ignored: true

    Item {
        id: content
        anchors.fill: parent
        layer.enabled: tile.cornerRadius > 0
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: content.width
                height: content.height
                radius: tile.cornerRadius
                antialiasing: true
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: !tile.showsImage
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)

            Icon {
                anchors.centerIn: parent
                name: "music.note"
                size: Theme.font(AppleMusicArtworkSources.placeholderStyle(tile.size)).pixelSize
                color: Theme.tertiaryText
            }
        }

        Image {
            id: picture
            anchors.fill: parent
            asynchronous: true
            smooth: true
            fillMode: Image.PreserveAspectCrop
            visible: tile.showsImage
            readonly property int pixels: Math.ceil(tile.size * Screen.devicePixelRatio)
            source: AppleMusicArtworkSources.source(tile.artworkTemplate, pixels)
            sourceSize: Qt.size(pixels, pixels)
        }
    }
}
