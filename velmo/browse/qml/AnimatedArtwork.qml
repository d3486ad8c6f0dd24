import QtQuick
import QtQuick.Window
import Velmo.Design
import Velmo.ArtworkMotion

// An artwork that plays the motion saved for its bytes while its music
// plays, drawn over its still content; the still alone where motion is not
// allowed, not saved or not wanted.
Item {
    id: artwork

    // The artwork's cover key; empty without artwork.
    property string artworkKey
    property bool motionAllowed: false
    property bool isPlaying: false
    // The still content.
    default property alias still: holder.data

    AnimatedArtworkController {
        id: motion
        artworkKey: artwork.artworkKey
        motionAllowed: artwork.motionAllowed
        isPlaying: artwork.isPlaying
        isVisible: artwork.visible && artwork.width > 0 && artwork.height > 0
        sceneActive: artwork.Window.window !== null && artwork.Window.window.visible
            && Qt.application.state === Qt.ApplicationActive
        reduceMotion: Theme.reduceMotion
        graphicsApi: artwork.GraphicsInfo.api
    }

    Item {
        id: holder
        anchors.fill: parent
        // The layer hands the rendered still to the canvas, which draws it
        // in the still's place.
        layer.enabled: motion.showsMotion
        layer.smooth: true
        layer.effect: Component {
            ArtworkMotionCanvas {
                objectName: "artwork.motion.canvas"
                controller: motion
                Accessible.role: Accessible.Animation
                Accessible.name: motion.canvasLabel
                Accessible.description: motion.canvasDescription
            }
        }
    }
}
