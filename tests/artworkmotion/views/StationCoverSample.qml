import QtQuick
import Velmo.Design
import Velmo.ArtworkMotion

// One radio station's cover controls, as the radio screen places them.
Rectangle {
    color: Theme.dark ? "#0b0f17" : "#e7e9ed"

    StationCoverControls {
        anchors.centerIn: parent
        key: "decade:1960"
        title: "1960s Radio"
        context: "Songs from the 1960s in your library"
    }
}
