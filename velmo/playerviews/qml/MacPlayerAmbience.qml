import QtQuick
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.PlayerViews

// The backdrop behind the player windows: the vinyl field; once the current
// track's cover has been blurred (off the main thread, once per cover and
// size class), that cover enlarged and faded under a diagonal gradient; and
// the record's grooves. Takes no pointer events and is hidden from
// accessibility.
Item {
    id: ambience

    property PlayerViewModel playerModel: null
    readonly property bool showsArtwork: artwork.status === Image.Ready && artwork.implicitWidth > 0

    enabled: false
    Accessible.ignored: true
    // Still content: drawn into one texture when it changes, so a frame of
    // the window above it composes one layer instead of four.
    layer.enabled: true

    PlayerAmbienceStyle {
        id: style
        dark: Theme.dark
        artworkKey: ambience.playerModel && ambience.playerModel.hasTrack ? ambience.playerModel.artworkKey : ""
        areaSize: Qt.size(ambience.width, ambience.height)
    }

    VinylField {
        objectName: "playerAmbience.field"
        anchors.fill: parent
    }

    Item {
        anchors.fill: parent
        clip: true
        visible: ambience.showsArtwork

        Image {
            id: artwork
            objectName: "playerAmbience.artwork"
            anchors.fill: parent
            asynchronous: true
            cache: false
            smooth: true
            fillMode: Image.PreserveAspectCrop
            source: style.artworkSource
            scale: style.artworkScale
            opacity: style.artworkOpacity
        }
    }

    LinearGradient {
        objectName: "playerAmbience.gradient"
        anchors.fill: parent
        visible: ambience.showsArtwork
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: style.gradient[0] }
            GradientStop { position: 0.5; color: style.gradient[1] }
            GradientStop { position: 1; color: style.gradient[2] }
        }
    }

    MacPlayerGrooves {
        objectName: "playerAmbience.grooves"
        anchors.fill: parent
        opacity: style.groovesOpacity
    }
}
