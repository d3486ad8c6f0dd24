import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Browse

// A page's title row: back button (when `back` is given), the title in the
// accent with an optional subtitle (on a second line when it does not fit),
// at least 18 of space, the accessory the page's host hands in, and the
// trailing button (only with both its title and its action).
Item {
    id: header
    objectName: "pageHeader"

    property string title
    property string subtitle
    // Functions taking nothing, or null.
    property var back: null
    // Beside the chevron, where the back button leads ("Shelf"); empty: the
    // chevron alone, read as "Back".
    property string backTitle
    property string trailingTitle
    property var trailingAction: null
    // The host's controls (the window's one toolbar row), moved into the
    // header while set; null: none.
    property Item headerAccessory: null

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
            text: header.backTitle
            leftPadding: 7
            rightPadding: text === "" ? 7 : 10
            Layout.preferredWidth: text === "" ? 34 : implicitWidth
            Layout.preferredHeight: 34
            Accessible.name: text !== "" ? text : BrowseStyle.backTitle
            contentItem: Row {
                spacing: 4
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.left"
                    size: 20
                    font.bold: true
                    color: backButton.text === "" ? Theme.primaryText : Theme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: backButton.text
                    textFormat: Text.PlainText
                    font: Theme.font("body")
                    color: Theme.accent
                }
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
            // Its width unwrapped: a wrapped title's implicit width follows
            // the width it is given, which would feed back into the layout.
            Layout.preferredWidth: Math.min(Math.max(Math.ceil(titleMetrics.advanceWidth) + 1,
                                                     subtitle.visible ? Math.ceil(subtitleMetrics.advanceWidth) + 1 : 0),
                                            Math.max(0, row.width - header.othersWidth()))
            Layout.fillWidth: false

            TextMetrics {
                id: titleMetrics
                font: titleText.font
                text: header.title
            }
            TextMetrics {
                id: subtitleMetrics
                font: subtitle.font
                text: header.subtitle
            }

            Text {
                id: titleText
                objectName: "pageHeader.title"
                Layout.fillWidth: true
                text: header.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 34
                font.bold: true
                color: Theme.accent
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                id: subtitle
                objectName: "pageHeader.subtitle"
                Layout.fillWidth: true
                visible: header.subtitle !== ""
                text: header.subtitle
                textFormat: Text.PlainText
                // A subtitle that does not fit beside the host's controls
                // takes a second line rather than losing its end.
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font: Theme.font("title3")
                color: Theme.secondaryText
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 18
        }

        Item {
            id: accessorySlot
            objectName: "pageHeader.accessory"
            visible: header.headerAccessory !== null
            implicitWidth: header.headerAccessory ? header.headerAccessory.implicitWidth : 0
            implicitHeight: header.headerAccessory ? header.headerAccessory.implicitHeight : 0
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

    // The host's item moves in; the host moves it elsewhere when it leaves.
    Binding {
        target: header.headerAccessory
        property: "parent"
        value: accessorySlot
        when: header.headerAccessory !== null
        restoreMode: Binding.RestoreNone
    }

    // The width the other items of the row take, spacing included.
    function othersWidth() {
        let width = 18 + row.spacing
        if (backButton.visible)
            width += backButton.Layout.preferredWidth + row.spacing
        if (accessorySlot.visible)
            width += accessorySlot.implicitWidth + row.spacing
        if (trailingButton.visible)
            width += trailingButton.implicitWidth + row.spacing
        return width
    }
}
