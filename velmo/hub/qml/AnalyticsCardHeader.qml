import QtQuick
import Velmo.Hub
import QtQuick.Controls
import Velmo.Design

// A section card's header row: its title, and on the right either a caption
// or "See All".
Item {
    id: header

    required property string title
    property string caption
    // Where "See All" leads; empty: no button.
    property var seeAll: null

    implicitHeight: Math.max(heading.implicitHeight, trailing.implicitHeight)

    Text {
        id: heading
        anchors.left: parent.left
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.font("title2").pixelSize
        font.weight: Font.Bold
        color: Theme.primaryText
    }

    Item {
        id: trailing
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: header.seeAll !== null ? button.implicitWidth : caption.implicitWidth
        implicitHeight: header.seeAll !== null ? button.implicitHeight : caption.implicitHeight
        width: implicitWidth
        height: implicitHeight

        Text {
            id: caption
            visible: header.seeAll === null
            text: header.caption
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            color: Theme.secondaryText
        }

        AbstractButton {
            id: button
            objectName: header.objectName + ".seeAll"
            visible: header.seeAll !== null
            padding: 2
            hoverEnabled: true
            Accessible.name: "See All"
            onClicked: header.seeAll()
            contentItem: Text {
                text: "See All"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("body").pixelSize
                color: Theme.accent
                opacity: button.pressed ? 0.6 : 1
                font.underline: button.visualFocus
            }
        }
    }
}
