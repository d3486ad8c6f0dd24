import QtQuick

// The lyrics companion as the now-playing inspector's pane.
MacAlbumLyricsCompanion {
    property QtObject paneModel
    property QtObject playerModel
    model: paneModel
}
