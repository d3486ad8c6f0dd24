import QtQuick

// The track details companion as the now-playing inspector's pane.
MacAlbumTrackDetailsCompanion {
    property QtObject paneModel
    property QtObject playerModel
    model: paneModel
}
