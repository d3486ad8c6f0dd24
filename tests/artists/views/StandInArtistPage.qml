import QtQuick
import Velmo.Design

// The tests' Apple Music artist page: the artist's name and a close button.
Item {
    required property QtObject model

    objectName: "standInArtistPage"

    Text {
        objectName: "standInArtistPage.name"
        anchors.centerIn: parent
        text: parent.model.name
        textFormat: Text.PlainText
        font: Theme.font("title2")
        color: Theme.primaryText
    }
}
