import QtQuick
import Velmo.ArtworkMotion

// Under each station card: the controls that make or remove the station's
// generated cover, from its key, title and context.
StationCoverControls {
}
