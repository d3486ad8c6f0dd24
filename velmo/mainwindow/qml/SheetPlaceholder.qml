import QtQuick
import QtQuick.Controls
import Velmo.Design

// A sheet over the main window whose content comes later: its title and
// Done. Escape or Done closes it, which `dismissed` tells the owner.
SheetPopup {
    id: sheet

    property string title

    contentItem: Column {
        spacing: 22

        Text {
            objectName: sheet.objectName + ".title"
            width: sheet.availableWidth
            text: sheet.title
            font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize, weight: Font.Bold })
            color: Theme.primaryText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        AccentButton {
            objectName: sheet.objectName + ".done"
            anchors.right: parent.right
            text: "Done"
            Accessible.name: text
            onClicked: sheet.close()
        }
    }
}
