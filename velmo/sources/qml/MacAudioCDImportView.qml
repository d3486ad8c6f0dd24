import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import Velmo.Design
import Velmo.Sources

// The Audio CD import sheet: the disc found or an invitation to choose one,
// its tracks, the copy's progress and the last error. Escape is "Done";
// closing it never stops a copy.
Window {
    id: sheet
    objectName: "audioCDImport"

    required property MacAudioCDImportModel model

    width: 650
    height: 560
    minimumWidth: 650
    maximumWidth: 650
    minimumHeight: 560
    maximumHeight: 560
    flags: Qt.Dialog
    modality: Qt.WindowModal
    title: model.title
    color: Theme.dark ? "#0b0f17" : "#e7e9ed"
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase

    readonly property color errorColor: Theme.dark ? "#ff453a" : "#ff3b30"

    function boldFont(style) {
        const font = Theme.font(style)
        return Qt.font({ family: font.family, pixelSize: font.pixelSize, weight: Font.Bold })
    }

    Component.onCompleted: model.detectDiscIfNeeded()

    Connections {
        target: sheet.model
        function onDismissRequested() { sheet.close() }
    }

    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        onActivated: sheet.close()
    }

    FolderDialog {
        id: chooser
        objectName: "discChooser"
        title: sheet.model.chooserTitle
        acceptLabel: sheet.model.chooserAcceptLabel
        currentFolder: sheet.model.chooserFolder
        onAccepted: sheet.model.chooseDisc(selectedFolder)
    }

    VinylBackdrop {
        id: backdrop
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 26
            spacing: 22

            // With a disc the column stands centred; the empty state fills it.
            Item {
                visible: sheet.model.hasDisc
                Layout.fillHeight: true
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 5

                    Row {
                        spacing: 8
                        Icon {
                            name: "opticaldisc.fill"
                            size: 20
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: sheet.model.title
                            font: sheet.boldFont("title2")
                            color: Theme.primaryText
                        }
                    }
                    Text {
                        text: sheet.model.headerSubtitle
                        font: Theme.font("body")
                        color: Theme.secondaryText
                    }
                }

                Item {
                    Layout.fillWidth: true
                }

                BorderedButton {
                    objectName: "doneButton"
                    Layout.alignment: Qt.AlignTop
                    leftPadding: 14
                    rightPadding: 14
                    text: sheet.model.doneTitle
                    onClicked: sheet.close()
                }
            }

            Item {
                objectName: "emptyState"
                visible: !sheet.model.hasDisc
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 300

                Column {
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 10

                    Icon {
                        name: "opticaldisc"
                        size: 46
                        color: Theme.secondaryText
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: sheet.model.emptyTitle
                        font: sheet.boldFont("title3")
                        color: Theme.primaryText
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: sheet.model.emptyDescription
                        font: Theme.font("body")
                        color: Theme.secondaryText
                    }
                    Item {
                        width: 1
                        height: 4
                    }
                    ProminentButton {
                        objectName: "selectDiscButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: sheet.model.selectDiscTitle
                        onClicked: chooser.open()
                    }
                }
            }

            GlassPanel {
                objectName: "discPanel"
                visible: sheet.model.hasDisc
                Layout.fillWidth: true
                Layout.preferredHeight: discColumn.implicitHeight + 40
                cornerRadius: 20
                interactive: false
                surfaceOpacity: 0.68
                moreTransparent: true
                frosted: false
                backdrop: backdrop.field

                ColumnLayout {
                    id: discColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 14

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 14

                        GlassPanel {
                            implicitWidth: 62
                            implicitHeight: 62
                            cornerRadius: 18
                            interactive: false
                            surfaceOpacity: 1.0
                            moreTransparent: true
                            frosted: false

                            Icon {
                                anchors.centerIn: parent
                                name: "opticaldisc"
                                size: 34
                                color: Theme.accent
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3

                            Text {
                                objectName: "discName"
                                Layout.fillWidth: true
                                text: sheet.model.discName
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Theme.font("headline")
                                color: Theme.primaryText
                            }
                            Text {
                                objectName: "discSubtitle"
                                Layout.fillWidth: true
                                text: sheet.model.discSubtitle
                                elide: Text.ElideRight
                                font: Theme.font("callout")
                                color: Theme.secondaryText
                            }
                        }
                    }

                    ListView {
                        id: trackList
                        objectName: "trackList"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(contentHeight, 210)
                        clip: true
                        spacing: 8
                        boundsBehavior: Flickable.StopAtBounds
                        model: sheet.model.tracks
                        ScrollBar.vertical: ScrollBar {
                            // Shown whenever the list scrolls; a list that fits has none.
                            policy: trackList.contentHeight > trackList.height + 1 ? ScrollBar.AlwaysOn
                                                                                   : ScrollBar.AlwaysOff
                            Accessible.name: "Scroll the tracks"
                        }

                        delegate: Row {
                            required property int position
                            required property string label
                            objectName: "track" + position
                            width: trackList.width - 16
                            spacing: 7

                            Icon {
                                name: "music.note"
                                size: 14
                                color: Theme.secondaryText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                width: parent.width - 21
                                text: parent.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Theme.font("callout")
                                color: Theme.primaryText
                            }
                        }
                    }

                    ColumnLayout {
                        visible: sheet.model.isCopying
                        Layout.fillWidth: true
                        spacing: 6

                        Text {
                            objectName: "progressLabel"
                            text: sheet.model.progressLabel
                            font: Theme.font("callout")
                            color: Theme.secondaryText
                        }
                        ProgressBar {
                            objectName: "copyProgress"
                            Layout.fillWidth: true
                            from: 0
                            to: sheet.model.progressTotal
                            value: sheet.model.progressValue
                            Accessible.name: sheet.model.progressLabel
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true

                        BorderedButton {
                            objectName: "chooseAnotherButton"
                            leftPadding: 14
                            rightPadding: 14
                            text: sheet.model.chooseAnotherDiscTitle
                            onClicked: chooser.open()
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        ProminentButton {
                            objectName: "importButton"
                            enabled: sheet.model.importEnabled
                            text: sheet.model.importButtonTitle
                            onClicked: sheet.model.importDisc()
                        }
                    }
                }
            }

            Row {
                objectName: "errorLine"
                visible: sheet.model.hasCopyError
                Layout.fillWidth: true
                spacing: 6

                Icon {
                    name: "exclamationmark.triangle.fill"
                    size: 13
                    color: sheet.errorColor
                }
                Text {
                    objectName: "errorText"
                    width: parent.width - 19
                    text: sheet.model.copyError
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: Theme.font("caption")
                    color: sheet.errorColor
                }
            }

            Item {
                visible: sheet.model.hasDisc
                Layout.fillHeight: true
            }
        }
    }
}
