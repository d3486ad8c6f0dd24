import QtQuick
import Velmo.Browse
import Velmo.AIHub

// The picture of a news item, looked up for its artwork key while it shows,
// with the artist's placeholder until (or unless) one is found.
Item {
    id: view

    required property MacArtistNewsArtworkSource source
    required property var news
    property real cornerRadius: 0
    readonly property string imageKey: lookup.imageKey
    readonly property bool settled: lookup.settled

    MacArtistNewsArtwork {
        id: lookup
        source: view.source
        item: view.news
    }

    ArtworkView {
        anchors.fill: parent
        artworkKey: lookup.imageKey
        seed: lookup.artist
        monogramSource: lookup.artist
        cornerRadius: view.cornerRadius
        shadowed: false
    }
}
