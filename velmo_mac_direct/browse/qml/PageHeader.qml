import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Shell
import Velmo.Browse

// A page's title row: back button (when `back` is given), the title in the
// accent with an optional one-line subtitle, at least 18 of space, the
// accessory the page's host hands in, and the trailing button (only with
// both its title and its action).
Item {
    id: header

    property string title
    property string subtitle
    // Functions taking nothing, or null.
    property var back: null
    property string trailingTitle
    property var trailingAction: null
    // The host's controls for this page's header; null: none.
    property Component headerAccessory: null

    readonly property bool showsTrailingButton: BrowseStyle.showsTrailingButton(trailingTitle, trailingAction !== null)

    implicitHeight: row.implicitHeight + 26
    implicitWidth: row.implicitWidth + 36

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 13
        anchors.bottomMargin: 13
        spacing: 14

        Button {
            id: backButton
            objectName: "pageHeader.back"
            visible: header.back !== null
            flat: true
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Accessible.name: BrowseStyle.backTitle
            contentItem: Icon {
                name: "chevron.left"
                size: 20
                font.bold: true
                color: Theme.primaryText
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
            id: titleBlock
            spacing: 4
            // The title keeps its width before the accessory and the button.
            Layout.preferredWidth: Math.min(implicitWidth, Math.max(0, row.width - header.othersWidth()))
            Layout.fillWidth: false

            Text {
                objectName: "pageHeader.title"
                Layout.fillWidth: true
                text: header.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 34
                font.bold: true
                color: Theme.accent
            }
            Text {
                objectName: "pageHeader.subtitle"
                Layout.fillWidth: true
                visible: header.subtitle !== ""
                text: header.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font("title3")
                color: Theme.secondaryText
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 18
        }

        Loader {
            id: accessory
            active: header.headerAccessory !== null
            visible: active
            sourceComponent: header.headerAccessory
        }

        AccentButton {
            id: trailingButton
            objectName: "pageHeader.trailing"
            visible: header.showsTrailingButton
            text: header.trailingTitle
            size: 15
            padding: 10
            onClicked: header.trailingAction()
        }
    }

    // The width the other items of the row take, spacing included.
    function othersWidth() {
        let width = 18 + row.spacing
        if (backButton.visible)
            width += 34 + row.spacing
        if (accessory.visible)
            width += accessory.implicitWidth + row.spacing
        if (trailingButton.visible)
            width += trailingButton.implicitWidth + row.spacing
        return width
    }
}
