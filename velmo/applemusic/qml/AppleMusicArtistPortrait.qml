import QtQuick
import Velmo.AppleMusic

// The picture of an Apple Music artist: a circle of `size`, the placeholder
// without one.
MacAppleMusicArtwork {
    property string artistID

    cornerRadius: size / 2
}
