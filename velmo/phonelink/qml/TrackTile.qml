import QtQuick
import Velmo.Design

// A track's small artwork tile: its cover from the window's artwork images,
// else a tinted tile with the album's first letter.
Rectangle {
    id: tile

    property string artworkKey
    property string seed
    property string monogramSource

    // A stable hue per seed, so an album keeps its colour.
    function hue(text) {
        let hash = 0
        for (let i = 0; i < text.length; ++i)
            hash = (hash * 31 + text.charCodeAt(i)) % 360
        return hash / 360
    }

    radius: 6
    clip: true
    color: Qt.hsla(hue(seed), 0.35, Theme.dark ? 0.32 : 0.72, 1)
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        visible: cover.status !== Image.Ready
        text: tile.monogramSource.trim().charAt(0).toUpperCase()
        textFormat: Text.PlainText
        font: Theme.font("headline")
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.8) : Qt.rgba(0, 0, 0, 0.55)
    }

    Image {
        id: cover
        anchors.fill: parent
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        source: tile.artworkKey === "" ? "" : "image://artwork/" + tile.artworkKey
        sourceSize: Qt.size(76, 76)
    }
}
