import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.PlayerViews

// The share sheet's content, 440 wide: the header with "Done", the card's
// preview, the playback-time switch (a track playing only) and the share
// button, whose menu copies the rendered card or saves it as an image.
// `done` asks the host to close the sheet.
Item {
    id: root

    required property MacNowPlayingShareComposer composer
    signal done()

    implicitWidth: 440
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 20

        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, doneButton.implicitHeight)

            Text {
                id: heading
                objectName: "shareComposer.title"
                anchors.left: parent.left
                anchors.right: doneButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.composer.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.font("title2").family
                font.pixelSize: Theme.font("title2").pixelSize
                font.bold: true
                color: Theme.primaryText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Button {
                id: doneButton
                objectName: "shareComposer.done"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "Done"
                padding: 6
                leftPadding: 14
                rightPadding: 14
                Accessible.name: text
                onClicked: root.done()
                contentItem: Text {
                    text: doneButton.text
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                background: Rectangle {
                    radius: 8
                    color: doneButton.down ? Qt.rgba(0.5, 0.5, 0.5, 0.32)
                                           : Qt.rgba(0.5, 0.5, 0.5, doneButton.hovered ? 0.24 : 0.16)
                    border.width: doneButton.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
            }
        }

        // The card at 286 / 1080 of its size, the whole of it.
        Item {
            objectName: "shareComposer.previewFrame"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 286
            height: 1920 * 286 / 1080

            RectangularGlow {
                x: 0
                y: 12
                width: parent.width
                height: parent.height
                glowRadius: 20
                spread: 0
                cornerRadius: 18 + glowRadius
                color: Qt.rgba(0, 0, 0, 0.35)
            }

            MacNowPlayingShareCardPreview {
                objectName: "shareComposer.preview"
                anchors.fill: parent
                composer: root.composer
                dark: Theme.dark
                cornerRadius: 18
                Accessible.role: Accessible.Graphic
                Accessible.name: root.composer.previewAccessibleName
            }
        }

        GlassPanel {
            objectName: "shareComposer.timePanel"
            visible: root.composer.showsPlaybackTimeSwitch
            width: parent.width
            height: timeSwitch.implicitHeight + 24
            cornerRadius: 14
            interactive: false
            surfaceOpacity: 1.0
            moreTransparent: true
            frosted: false

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: timeSwitch.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Include playback time"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("body")
                color: Theme.primaryText
            }

            ToggleSwitch {
                id: timeSwitch
                objectName: "shareComposer.includePlaybackTime"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                // The label is the row's text on the leading side.
                checked: root.composer.includePlaybackTime
                Accessible.name: "Include playback time"
                onToggled: root.composer.includePlaybackTime = checked
            }
        }

        GlassPanel {
            width: parent.width
            height: shareButton.implicitHeight
            cornerRadius: 16
            interactive: true
            surfaceOpacity: 1.0
            moreTransparent: false
            frosted: false

            AbstractButton {
                id: shareButton
                objectName: "shareComposer.share"
                width: parent.width
                topPadding: 12
                bottomPadding: 12
                text: root.composer.shareButtonText
                enabled: root.composer.hasData
                Accessible.name: text
                onClicked: {
                    if (root.composer.share())
                        pickerMenu.popup(shareButton, (shareButton.width - pickerMenu.implicitWidth) / 2,
                                         shareButton.height + 4)
                }

                contentItem: Item {
                    implicitHeight: shareLabel.implicitHeight
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Icon {
                            name: "square.and.arrow.up"
                            size: 17
                            color: Theme.primaryText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            id: shareLabel
                            text: shareButton.text
                            textFormat: Text.PlainText
                            font.family: Theme.font("headline").family
                            font.pixelSize: Theme.font("headline").pixelSize
                            font.weight: Font.DemiBold
                            color: Theme.primaryText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                background: Rectangle {
                    radius: 16
                    color: shareButton.down ? Qt.rgba(0.5, 0.5, 0.5, 0.22)
                                            : Qt.rgba(0.5, 0.5, 0.5, shareButton.hovered ? 0.12 : 0)
                    border.width: shareButton.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
            }
        }

        Text {
            objectName: "shareComposer.saveError"
            visible: text !== ""
            width: parent.width
            text: root.composer.saveError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("callout")
            color: "#e5484d"
        }
    }

    // Stands in for the platform's share picker: where the rendered card goes.
    Menu {
        id: pickerMenu
        objectName: "shareComposer.picker"

        MenuItem {
            objectName: "shareComposer.copy"
            text: "Copy"
            Accessible.name: text
            onTriggered: root.composer.copy()
        }
        MenuItem {
            objectName: "shareComposer.saveImage"
            text: "Save Image\u2026"
            Accessible.name: text
            onTriggered: {
                saveDialog.selectedFile = root.composer.proposedImageFile
                saveDialog.open()
            }
        }
    }

    FileDialog {
        id: saveDialog
        objectName: "shareComposer.saveDialog"
        title: "Save Image"
        fileMode: FileDialog.SaveFile
        nameFilters: ["PNG image (*.png)"]
        defaultSuffix: "png"
        onAccepted: root.composer.saveImage(selectedFile)
    }
}
