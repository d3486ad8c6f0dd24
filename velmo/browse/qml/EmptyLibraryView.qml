import QtQuick
import QtQuick.Layouts
import Velmo.Design
import Velmo.Browse

// What the window shows while the library holds no music: why, and one
// button that starts adding music.
Item {
    id: view
    objectName: "emptyLibrary"

    // Runs when "Add Music" is pressed.
    property var importAction: null

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        spacing: 10

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "square.stack.3d.up.slash"
            size: 52
            color: Theme.secondaryText
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: BrowseStyle.emptyLibraryTitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.bold: true
            color: Theme.primaryText
        }
        Text {
            Layout.fillWidth: true
            text: BrowseStyle.emptyLibraryMessage
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.font("body")
            color: Theme.secondaryText
        }
        AccentButton {
            objectName: "emptyLibrary.addMusic"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: BrowseStyle.addMusicTitle
            symbol: "plus"
            onClicked: if (view.importAction) view.importAction()
        }
    }
}
