import QtQuick
import QtQuick.Controls
import Velmo.Shell

// A page's header: the back control and the accessory (the window's
// controls) in the top band, the title below.
Item {
    id: header
    objectName: "pageHeader"

    property string title
    property string backLabel
    property Item accessory: null
    signal back()

    implicitHeight: titleText.y + titleText.height + 12

    AbstractButton {
        id: backButton
        objectName: "page.back"
        visible: header.backLabel !== ""
        anchors.left: parent.left
        anchors.leftMargin: 22
        anchors.verticalCenter: band.verticalCenter
        height: 30
        leftPadding: 6
        rightPadding: 10
        text: header.backLabel
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: header.back()

        background: Rectangle {
            radius: 8
            color: backButton.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)) : "transparent"
            border.width: backButton.visualFocus ? 2 : 0
            border.color: Theme.accent
        }

        contentItem: Row {
            spacing: 4

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.left"
                size: 16
                color: Theme.accent
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: backButton.text
                font: Theme.font("body")
                color: Theme.accent
                textFormat: Text.PlainText
            }
        }
    }

    Item {
        id: band
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 52
    }

    Item {
        id: accessorySlot
        objectName: "pageHeader.accessory"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: band.verticalCenter
        width: header.accessory ? header.accessory.implicitWidth : 0
        height: header.accessory ? header.accessory.implicitHeight : 0
    }

    Binding {
        target: header.accessory
        property: "parent"
        value: accessorySlot
        when: header.accessory !== null
        restoreMode: Binding.RestoreNone
    }

    Text {
        id: titleText
        objectName: "page.title"
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.right: parent.right
        anchors.rightMargin: 28
        y: band.height + 4
        text: header.title
        font: Qt.font({ family: Theme.font("largeTitle").family, pixelSize: Theme.font("largeTitle").pixelSize, weight: Font.Bold })
        color: Theme.primaryText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
