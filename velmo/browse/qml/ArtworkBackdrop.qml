import QtQuick
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.Browse

// A page's full-bleed backdrop: the vinyl field, and over it the cover
// enlarged, blurred and faded under a wash that keeps text readable; a
// playlist without artwork gets an indigo and purple tint instead. Takes no
// clicks and is hidden from accessibility.
Item {
    id: backdrop

    property string artworkKey
    property bool playlist: false
    readonly property bool hasArtwork: cover.status === Image.Ready && cover.implicitWidth > 0

    enabled: false
    Accessible.ignored: true
    // Drawn once into one texture: the blur's six-level pass and the washes
    // would otherwise be shaded over the whole window on every frame.
    layer.enabled: true

    BackdropStyle {
        id: style
        playlist: backdrop.playlist
        dark: Theme.dark
    }

    VinylField {
        anchors.fill: parent
    }

    Item {
        anchors.fill: parent
        clip: true
        visible: backdrop.hasArtwork

        Image {
            id: cover
            anchors.fill: parent
            visible: false
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectCrop
            // Blurred this much, a small decode looks the same.
            source: backdrop.artworkKey === "" ? "" : "image://artwork/" + backdrop.artworkKey
            sourceSize: Qt.size(256, 256)
        }

        FastBlur {
            anchors.fill: parent
            source: cover
            radius: style.blurRadius * 2
            scale: style.imageScale
            opacity: style.imageOpacity
        }
    }

    LinearGradient {
        anchors.fill: parent
        visible: backdrop.hasArtwork
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: style.diagonalWash[0] }
            GradientStop { position: 0.5; color: style.diagonalWash[1] }
            GradientStop { position: 1; color: style.diagonalWash[2] }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: backdrop.hasArtwork && style.verticalWashEnd.a > 0
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: style.verticalWashEnd }
        }
    }

    LinearGradient {
        anchors.fill: parent
        visible: !backdrop.hasArtwork && style.tintWithoutArtwork.length === 3
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: style.tintWithoutArtwork[0] ?? "transparent" }
            GradientStop { position: 0.5; color: style.tintWithoutArtwork[1] ?? "transparent" }
            GradientStop { position: 1; color: style.tintWithoutArtwork[2] ?? "transparent" }
        }
    }
}
