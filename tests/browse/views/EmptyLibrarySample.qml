import QtQuick
import Velmo.Design
import Velmo.Browse

// The empty library over the window's field; "Add Music" counts its runs.
Item {
    id: page

    property int imports: 0

    VinylField {
        anchors.fill: parent
    }

    EmptyLibraryView {
        anchors.fill: parent
        importAction: function() { page.imports += 1 }
    }
}
