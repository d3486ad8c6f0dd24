import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design

// The header of a page the Hub opens in place: the back control, the title
// in the accent and a one-line subtitle.
Item {
    id: header
    objectName: "hubHeader"

    property string title
    property string subtitle
    signal back()

    implicitHeight: row.implicitHeight
    implicitWidth: row.implicitWidth

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 14

        Button {
            id: backButton
            objectName: "hubHeader.back"
            flat: true
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: "Back"
            contentItem: Icon {
                name: "chevron.left"
                size: 20
                font.bold: true
                color: Theme.primaryText
                horizontalAlignment: Text.AlignHCenter
            }
            background: Rectangle {
                radius: 8
                color: backButton.down ? Qt.rgba(0.5, 0.5, 0.5, 0.25)
                                       : backButton.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
                border.width: backButton.visualFocus ? 2 : 0
                border.color: Theme.accent
            }
            onClicked: header.back()
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "hubHeader.title"
                Layout.fillWidth: true
                text: header.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 34
                font.bold: true
                color: Theme.accent
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "hubHeader.subtitle"
                Layout.fillWidth: true
                text: header.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("callout")
                color: Theme.secondaryText
            }
        }
    }
}
