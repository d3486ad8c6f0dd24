import QtQuick
import Velmo.Design

// A story's first source and age, then a chevron: light over a picture.
Item {
    id: byline

    property string source
    property string age
    property bool light: false

    readonly property color tint: light ? Qt.rgba(1, 1, 1, 0.72) : Theme.tertiaryText

    implicitHeight: row.implicitHeight
    implicitWidth: row.implicitWidth + chevron.width

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, byline.width - chevron.width - 5)
        spacing: 5
        Text {
            objectName: "newsByline.source"
            visible: byline.source !== ""
            width: Math.min(implicitWidth, Math.max(0, byline.width - ageText.implicitWidth - chevron.width - 30))
            text: byline.source
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            font.weight: Font.Medium
            color: byline.tint
        }
        Text {
            visible: byline.source !== ""
            text: "\u00b7"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            color: byline.tint
        }
        Text {
            id: ageText
            objectName: "newsByline.age"
            text: byline.age
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            color: byline.tint
        }
    }
    Icon {
        id: chevron
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron.right"
        size: 9
        color: byline.tint
    }
}
