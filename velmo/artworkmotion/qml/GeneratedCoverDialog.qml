import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.ArtworkMotion

// The generator dialog of a generated cover: the two ideas the picture is
// made from, the style, "Generate", the picture made last, "Cancel" and
// "Use". A failed generation shows its sentence here, to try again.
SheetPopup {
    id: dialog
    objectName: "generatedCoverDialog"

    property GeneratedCoverSheet sheet

    width: 480
    shown: dialog.sheet !== null && dialog.sheet.systemPresented
    onDismissed: dialog.sheet.close()

    readonly property color errorColor: Theme.dark ? "#ff453a" : "#ff3b30"

    contentItem: Column {
        spacing: 14

        Text {
            width: parent.width
            text: dialog.sheet ? dialog.sheet.buttonTitle : ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title2").pixelSize
            font.bold: true
            color: Theme.primaryText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: dialog.sheet ? dialog.sheet.concepts : []
                delegate: Row {
                    required property string modelData
                    required property int index
                    objectName: "generatedCoverDialog.concept" + index
                    width: parent.width
                    spacing: 8
                    Icon {
                        id: mark
                        name: "sparkles"
                        size: 14
                        color: Theme.accent
                    }
                    Text {
                        width: parent.width - mark.width - 8
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font("callout")
                        color: Theme.primaryText
                    }
                }
            }
        }

        Row {
            spacing: 10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Style"
                textFormat: Text.PlainText
                font: Theme.font("body")
                color: Theme.primaryText
            }
            MenuField {
                objectName: "generatedCoverDialog.style"
                model: dialog.sheet ? dialog.sheet.styles : []
                currentIndex: dialog.sheet ? dialog.sheet.styleIndex : 0
                enabled: dialog.sheet !== null && !dialog.sheet.generating
                Accessible.name: "Style"
                onActivated: index => dialog.sheet.styleIndex = index
            }
            BorderedButton {
                objectName: "generatedCoverDialog.generate"
                text: "Generate"
                symbol: "wand.and.stars"
                enabled: dialog.sheet !== null && !dialog.sheet.generating
                onClicked: dialog.sheet.generate()
            }
        }

        Rectangle {
            objectName: "generatedCoverDialog.previewFrame"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            height: 240
            radius: 10
            clip: true
            color: Theme.controlBase
            border.width: 1
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.12)

            Icon {
                anchors.centerIn: parent
                visible: preview.status !== Image.Ready && !busy.running
                name: "wand.and.stars"
                size: 44
                color: Theme.tertiaryText
            }
            Image {
                id: preview
                objectName: "generatedCoverDialog.preview"
                anchors.fill: parent
                anchors.margins: 1
                source: dialog.sheet ? dialog.sheet.previewSource : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
                Accessible.role: Accessible.Graphic
                Accessible.name: "Generated artwork"
            }
            BusyIndicator {
                id: busy
                anchors.centerIn: parent
                running: dialog.sheet !== null && dialog.sheet.generating
                visible: running
            }
        }

        Text {
            objectName: "generatedCoverDialog.error"
            width: parent.width
            visible: text !== ""
            text: dialog.sheet ? dialog.sheet.generationError : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("callout")
            color: dialog.errorColor
        }

        Item {
            width: parent.width
            height: buttons.implicitHeight + 6

            Row {
                id: buttons
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 10
                BorderedButton {
                    objectName: "generatedCoverDialog.cancel"
                    height: useButton.height
                    text: "Cancel"
                    onClicked: dialog.sheet.close()
                }
                AccentButton {
                    id: useButton
                    objectName: "generatedCoverDialog.use"
                    text: "Use"
                    enabled: dialog.sheet !== null && dialog.sheet.canUse
                    onClicked: dialog.sheet.use()
                }
            }
        }
    }
}
