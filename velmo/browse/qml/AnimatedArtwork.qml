import QtQuick

// An artwork that may carry the motion saved for its bytes. Until animated
// artwork exists it shows only its still content; `motionAllowed` and
// `isPlaying` are what the motion will follow.
Item {
    id: artwork

    // The artwork's cover key; empty without artwork.
    property string artworkKey
    property bool motionAllowed: false
    property bool isPlaying: false
    // The still content.
    default property alias still: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
