import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.PhoneLink

// Receiving music on this computer: the receiver's status, address and
// code with their actions, the totals, the batch's progress and one row per
// upload. With an import action it also offers "Choose Files…". "Done"
// (Escape too) closes it; the receiver keeps running.
Item {
    id: sheet

    required property MacTransferReceiverViewModel model
    signal done()

    readonly property color red: Theme.dark ? "#ff453a" : "#ff3b30"
    readonly property color green: Theme.dark ? "#30d158" : "#28a745"
    readonly property color orange: Theme.dark ? "#ff9f0a" : "#e08600"

    function toneColor(tone) {
        return tone === "green" ? green : tone === "red" ? red : Theme.secondaryText
    }

    implicitWidth: 720 - 52
    implicitHeight: 650 - 52
    Accessible.role: Accessible.Pane
    Accessible.name: "Receive on this computer"

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component SymbolLabel: Row {
        property alias text: label.text
        property alias symbol: icon.name
        property color tint: Theme.secondaryText
        property font font: Theme.font("callout")
        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: label.text
        Icon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            size: label.font.pixelSize + 2
            color: parent.tint
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            font: parent.font
            color: parent.tint
            textFormat: Text.PlainText
        }
    }


    ColumnLayout {
        anchors.fill: parent
        spacing: 22

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6
                SymbolLabel {
                    objectName: "receiver.title"
                    text: "Receive on this computer"
                    symbol: "macbook.and.iphone"
                    tint: Theme.primaryText
                    font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize,
                                    weight: Font.Bold })
                    Accessible.role: Accessible.Heading
                }
                Caption {
                    Layout.fillWidth: true
                    text: "Direct local Wi-Fi · verified original bytes · no server account"
                    font: Theme.font("body")
                }
                SymbolLabel {
                    text: "Trusted networks only — Velmo 1.0 transfer is paired but not encrypted."
                    symbol: "lock.open.trianglebadge.exclamationmark"
                    tint: sheet.orange
                    font: Theme.font("caption")
                }
            }
            BorderedButton {
                objectName: "receiver.done"
                Layout.alignment: Qt.AlignTop
                text: "Done"
                Accessible.name: text
                onClicked: sheet.done()
            }
        }

        GlassPanel {
            Layout.fillWidth: true
            implicitWidth: 200
            implicitHeight: card.implicitHeight + 40
            cornerRadius: 18
            surfaceOpacity: 0.72
            moreTransparent: true

            ColumnLayout {
                id: card
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Icon {
                        objectName: "receiver.statusSymbol"
                        name: sheet.model.statusSymbol
                        size: 38
                        color: sheet.model.isRunning ? Theme.accent : Theme.secondaryText
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            objectName: "receiver.status"
                            text: sheet.model.statusText
                            font: Theme.font("headline")
                            color: Theme.primaryText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        TextEdit {
                            objectName: "receiver.address"
                            Layout.fillWidth: true
                            visible: sheet.model.showsAddress
                            text: sheet.model.addressLine
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            font: Qt.font({ family: "monospace", pixelSize: Theme.font("callout").pixelSize })
                            color: Theme.primaryText
                            selectionColor: Theme.accent
                            activeFocusOnTab: false
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        TextEdit {
                            objectName: "receiver.code"
                            visible: sheet.model.showsCode
                            text: sheet.model.codeLine
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            font: Qt.font({ family: Theme.font("title3", true).family,
                                            pixelSize: Theme.font("title3").pixelSize, weight: Font.DemiBold })
                            color: Theme.primaryText
                            selectionColor: Theme.accent
                            activeFocusOnTab: false
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Caption {
                            Layout.fillWidth: true
                            visible: sheet.model.showsCode
                            text: "Enter this one-time code on the sending Velmo device."
                            font: Theme.font("caption")
                        }
                        Caption {
                            objectName: "receiver.offHint"
                            Layout.fillWidth: true
                            visible: !sheet.model.showsAddress
                            text: "Start only when you want another local device to send music."
                            font: Theme.font("body")
                        }
                    }
                    BorderedButton {
                        objectName: "receiver.copyAddress"
                        visible: sheet.model.isRunning
                        text: "Copy Address"
                        Accessible.name: text
                        onClicked: sheet.model.copyAddress()
                    }
                    BorderedButton {
                        objectName: "receiver.copyCode"
                        visible: sheet.model.isRunning
                        text: "Copy Code"
                        Accessible.name: text
                        onClicked: sheet.model.copyCode()
                    }
                    BorderedButton {
                        objectName: "receiver.stop"
                        visible: sheet.model.isRunning
                        text: "Stop"
                        labelColor: sheet.red
                        Accessible.name: text
                        onClicked: sheet.model.stopReceiver()
                    }
                    AccentButton {
                        objectName: "receiver.start"
                        visible: !sheet.model.isRunning
                        text: "Start Receiver"
                        Accessible.name: text
                        onClicked: sheet.model.startReceiver()
                    }
                }

                SymbolLabel {
                    objectName: "receiver.error"
                    visible: sheet.model.serverError !== ""
                    text: sheet.model.serverError
                    symbol: "exclamationmark.triangle.fill"
                    tint: sheet.red
                }
            }
        }

        GlassPanel {
            objectName: "receiver.importRow"
            visible: sheet.model.offersImport
            Layout.fillWidth: true
            implicitWidth: 200
            implicitHeight: importRow.implicitHeight + 32
            cornerRadius: 16
            surfaceOpacity: 0.56
            moreTransparent: true

            RowLayout {
                id: importRow
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                GlassPanel {
                    implicitWidth: 34
                    implicitHeight: 34
                    Layout.alignment: Qt.AlignTop
                    cornerRadius: 10
                    surfaceOpacity: 1
                    moreTransparent: true
                    Icon {
                        anchors.centerIn: parent
                        name: "square.and.arrow.down"
                        size: 20
                        color: Theme.accent
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text {
                        text: "Import an AirDropped file"
                        font: Theme.font("headline")
                        color: Theme.primaryText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Caption {
                        Layout.fillWidth: true
                        text: "AirDrop music from iPhone to this computer, then select it from Downloads."
                        font: Theme.font("callout")
                    }
                }
                BorderedButton {
                    objectName: "receiver.chooseFiles"
                    Layout.alignment: Qt.AlignTop
                    text: "Choose Files…"
                    Accessible.name: text
                    onClicked: sheet.model.importFiles()
                }
            }
        }

        Row {
            spacing: 18
            SymbolLabel {
                objectName: "receiver.imported"
                text: sheet.model.importedText
                symbol: "checkmark.circle.fill"
                tint: sheet.green
                font: Qt.font({ family: Theme.font("callout").family, pixelSize: Theme.font("callout").pixelSize,
                                weight: Font.DemiBold })
            }
            SymbolLabel {
                objectName: "receiver.duplicates"
                text: sheet.model.duplicatesText
                symbol: "equal.circle.fill"
                tint: Theme.secondaryText
                font: Qt.font({ family: Theme.font("callout").family, pixelSize: Theme.font("callout").pixelSize,
                                weight: Font.DemiBold })
            }
            SymbolLabel {
                objectName: "receiver.failed"
                text: sheet.model.failedText
                symbol: "exclamationmark.triangle.fill"
                tint: sheet.red
                font: Qt.font({ family: Theme.font("callout").family, pixelSize: Theme.font("callout").pixelSize,
                                weight: Font.DemiBold })
            }
        }

        GlassPanel {
            objectName: "receiver.batchSection"
            visible: sheet.model.showsBatch
            Layout.fillWidth: true
            implicitWidth: 200
            implicitHeight: batch.implicitHeight + 28
            cornerRadius: 14
            surfaceOpacity: 0.48
            moreTransparent: true

            ColumnLayout {
                id: batch
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 7
                RowLayout {
                    Layout.fillWidth: true
                    SymbolLabel {
                        Layout.fillWidth: true
                        text: "Import progress"
                        symbol: "arrow.down.circle.fill"
                        tint: Theme.primaryText
                        font: Qt.font({ family: Theme.font("callout").family,
                                        pixelSize: Theme.font("callout").pixelSize, weight: Font.DemiBold })
                    }
                    Text {
                        objectName: "receiver.batch"
                        text: sheet.model.batchText
                        font: Theme.font("callout", true)
                        color: Theme.secondaryText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                ProgressBar {
                    objectName: "receiver.batchBar"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: sheet.model.batchProgress
                    palette.dark: Theme.accent
                    Accessible.name: "Import progress"
                }
            }
        }

        ListView {
            objectName: "receiver.rows"
            visible: sheet.model.hasActivities
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.model.activities
            ScrollBar.vertical: ScrollBar { }
            delegate: Item {
                id: row
                required property string name
                required property string detail
                required property bool spins
                required property string symbol
                required property string tone
                required property string size
                width: ListView.view.width - 12
                height: rowContent.implicitHeight + 8
                Accessible.role: Accessible.ListItem
                Accessible.name: name

                RowLayout {
                    id: rowContent
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    Item {
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 22
                        BusyIndicator {
                            anchors.fill: parent
                            visible: row.spins
                            running: visible
                            Accessible.name: "Receiving"
                        }
                        Icon {
                            anchors.centerIn: parent
                            visible: !row.spins
                            name: row.symbol !== "" ? row.symbol : "clock"
                            size: 18
                            color: sheet.toneColor(row.tone)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Text {
                            Layout.fillWidth: true
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font: Qt.font({ family: Theme.font("body").family, pixelSize: Theme.font("body").pixelSize,
                                            weight: Font.Medium })
                            color: Theme.primaryText
                        }
                        Caption {
                            Layout.fillWidth: true
                            text: row.detail
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            font: Theme.font("caption")
                        }
                    }
                    Text {
                        visible: row.size !== ""
                        text: row.size
                        font: Theme.font("caption", true)
                        color: Theme.tertiaryText
                    }
                }
            }
        }

        GlassPanel {
            objectName: "receiver.empty"
            visible: !sheet.model.hasActivities
            implicitWidth: 200
            implicitHeight: 250
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 250
            cornerRadius: 14
            surfaceOpacity: 0.36
            moreTransparent: true

            Column {
                anchors.centerIn: parent
                width: parent.width - 60
                spacing: 8
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "arrow.down.circle"
                    size: 40
                    color: Theme.secondaryText
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No transfers yet"
                    font: Qt.font({ family: Theme.font("title3").family, pixelSize: Theme.font("title3").pixelSize,
                                    weight: Font.Bold })
                    color: Theme.primaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Caption {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Received files will show verification, import and duplicate results here."
                    font: Theme.font("body")
                }
            }
        }
    }
}
