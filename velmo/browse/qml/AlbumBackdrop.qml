import QtQuick
import Velmo.Browse

// An album page's backdrop made from its cover.
ArtworkBackdrop {
    playlist: false
}
