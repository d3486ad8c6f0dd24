import QtQuick
import QtQuick.Layouts
import Velmo.Design
import Velmo.Browse

// Nothing to list: a symbol, a title, a description and, when given, one
// action button.
Item {
    id: view

    property string symbol: "music.note.list"
    property string title
    property string message
    // Empty: no button.
    property string actionTitle
    signal action()

    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: view.symbol
            size: 44
            color: Theme.secondaryText
        }
        Text {
            objectName: view.objectName + ".title"
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: view.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.bold: true
            color: Theme.primaryText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: view.objectName + ".message"
            Layout.fillWidth: true
            text: view.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.font("body")
            color: Theme.secondaryText
        }
        AccentButton {
            objectName: view.objectName + ".action"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            visible: view.actionTitle !== ""
            text: view.actionTitle
            onClicked: view.action()
        }
    }
}
