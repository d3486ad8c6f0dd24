import QtQuick
import Velmo.Browse

// A playlist page's backdrop made from its artwork, or tinted without one.
ArtworkBackdrop {
    playlist: true
}
