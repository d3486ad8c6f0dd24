import QtQuick
import Velmo.Design

// A companion of the tests: what it was made for, and its serial number.
Item {
    required property QtObject model

    objectName: "standInCompanion"

    Text {
        objectName: "standInCompanion.text"
        anchors.centerIn: parent
        text: parent.model.title + " #" + parent.model.serial
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.font("callout").pixelSize
        color: Theme.secondaryText
    }
}
