import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.PhoneLink

// Sending tracks to the phone: the receiver (found nearby or typed), the
// pairing code, the tracks and then each one's state, the batch's progress,
// and cancel or retry. "Done" closes it, not while a send runs.
Item {
    id: sheet

    required property MacTransferSheetModel model
    signal done()

    readonly property color red: Theme.dark ? "#ff453a" : "#ff3b30"
    readonly property color green: Theme.dark ? "#30d158" : "#28a745"
    readonly property color orange: Theme.dark ? "#ff9f0a" : "#e08600"

    function toneColor(tone) {
        return tone === "green" ? green : tone === "red" ? red : Theme.secondaryText
    }

    implicitWidth: 700 - 48
    implicitHeight: 650 - 48
    Accessible.role: Accessible.Pane
    Accessible.name: "Send to Velmo for iPhone"

    component SymbolLabel: RowLayout {
        property alias text: label.text
        property alias symbol: icon.name
        property color tint: Theme.secondaryText
        property font font: Theme.font("caption")
        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: label.text
        Icon {
            id: icon
            Layout.alignment: Qt.AlignTop
            visible: name !== ""
            size: label.font.pixelSize + 2
            color: parent.tint
        }
        Text {
            id: label
            Layout.fillWidth: true
            font: parent.font
            color: parent.tint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "transferSheet.title"
                    text: "Send to Velmo for iPhone"
                    font: Qt.font({ family: Theme.font("title2").family, pixelSize: Theme.font("title2").pixelSize,
                                    weight: Font.Bold })
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: "Original files, direct local Wi-Fi · no server or account"
                    font: Theme.font("body")
                    color: Theme.secondaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                SymbolLabel {
                    Layout.fillWidth: true
                    text: "Trusted networks only — Velmo 1.0 transfer is paired but not encrypted."
                    symbol: "lock.open.trianglebadge.exclamationmark"
                    tint: sheet.orange
                }
            }
            BorderedButton {
                objectName: "transferSheet.done"
                Layout.alignment: Qt.AlignTop
                text: "Done"
                enabled: !sheet.model.isUploading
                Accessible.name: text
                onClicked: sheet.done()
            }
        }

        GroupBox {
            objectName: "transferSheet.receiver"
            Layout.fillWidth: true
            title: "Receiver"
            palette.windowText: Theme.primaryText
            background: Rectangle {
                y: parent.topPadding - parent.bottomPadding
                width: parent.width
                height: parent.height - parent.topPadding + parent.bottomPadding
                radius: 8
                color: Theme.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.03)
                border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.1)
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 4
                spacing: 10

                Text {
                    Layout.fillWidth: true
                    text: "On iPhone, open Velmo › Library › + › Transfer over Wi-Fi and keep it open."
                    font: Theme.font("callout")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    visible: sheet.model.showsPicker
                    spacing: 8
                    Label {
                        text: "iPhone"
                        color: Theme.primaryText
                    }
                    MenuField {
                        objectName: "transferSheet.picker"
                        Layout.preferredWidth: 320
                        model: sheet.model.deviceNames
                        currentIndex: sheet.model.selectedIndex
                        Accessible.name: "iPhone"
                        onActivated: (index) => sheet.model.selectedIndex = index
                    }
                }
                RowLayout {
                    objectName: "transferSheet.discovery"
                    visible: !sheet.model.showsPicker
                    Layout.fillWidth: true
                    spacing: 8
                    BusyIndicator {
                        visible: sheet.model.discoveryKind === "progress"
                        running: visible
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        Accessible.name: discoveryText.text
                    }
                    Icon {
                        visible: sheet.model.discoverySymbol !== ""
                        name: sheet.model.discoverySymbol !== "" ? sheet.model.discoverySymbol : "wifi"
                        size: 15
                        color: discoveryText.color
                    }
                    Text {
                        id: discoveryText
                        objectName: "transferSheet.discoveryText"
                        Layout.fillWidth: true
                        text: sheet.model.discoveryText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font("body")
                        color: sheet.model.discoveryKind === "failed" ? sheet.red : Theme.secondaryText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                FieldBox {
                    objectName: "transferSheet.host"
                    Layout.fillWidth: true
                    placeholderText: "Or enter 192.168.1.42:8080"
                    color: Theme.primaryText
                    placeholderTextColor: Theme.tertiaryText
                    text: sheet.model.manualHost
                    Accessible.name: placeholderText
                    onTextEdited: sheet.model.manualHost = text
                }
                FieldBox {
                    objectName: "transferSheet.code"
                    Layout.fillWidth: true
                    placeholderText: "Six-digit pairing code"
                    color: Theme.primaryText
                    placeholderTextColor: Theme.tertiaryText
                    font: Theme.font("body", true)
                    text: sheet.model.pairingCode
                    Accessible.name: placeholderText
                    onTextEdited: sheet.model.editPairingCode(text)
                }
                SymbolLabel {
                    objectName: "transferSheet.hostMessage"
                    Layout.fillWidth: true
                    visible: sheet.model.hostMessage !== ""
                    text: sheet.model.hostMessage
                    symbol: "exclamationmark.triangle.fill"
                    tint: sheet.red
                }
                SymbolLabel {
                    objectName: "transferSheet.codeMessage"
                    Layout.fillWidth: true
                    visible: sheet.model.codeMessage !== ""
                    text: sheet.model.codeMessage
                    symbol: "lock.trianglebadge.exclamationmark"
                    tint: sheet.red
                }
            }
        }

        ListView {
            id: list
            objectName: "transferSheet.rows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 190
            clip: true
            model: sheet.model.rows
            reuseItems: true
            ScrollBar.vertical: ScrollBar { }
            delegate: RowLayout {
                id: row
                required property int index
                required property string title
                required property string artist
                required property string artworkKey
                required property string seed
                required property string monogramSource
                required property var statusKind
                required property var statusText
                required property var statusSymbol
                required property var statusTone
                required property var statusDetail
                required property var fraction
                readonly property bool hasStatus: statusKind !== undefined && statusKind !== ""
                width: ListView.view.width - 14
                height: implicitHeight + (hasStatus ? 6 : 4)
                spacing: 12
                Accessible.role: Accessible.ListItem
                Accessible.name: title

                TrackTile {
                    Layout.preferredWidth: 38
                    Layout.preferredHeight: 38
                    artworkKey: row.artworkKey
                    seed: row.seed
                    monogramSource: row.monogramSource
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.font("body")
                        color: Theme.primaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.artist
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.font("caption")
                        color: Theme.secondaryText
                    }
                }
                Item {
                    visible: row.hasStatus
                    Layout.minimumWidth: 18
                    Layout.preferredWidth: 18
                }
                ColumnLayout {
                    objectName: "transferSheet.status." + row.index
                    visible: row.hasStatus
                    Layout.maximumWidth: 300
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    spacing: row.statusKind === "uploading" ? 4 : 2
                    Accessible.role: Accessible.StaticText
                    Accessible.name: row.hasStatus ? row.statusText : ""

                    RowLayout {
                        visible: row.statusKind !== "uploading"
                        Layout.alignment: Qt.AlignRight
                        spacing: 5
                        Icon {
                            name: row.hasStatus && row.statusSymbol !== "" ? row.statusSymbol : "clock"
                            size: 14
                            color: sheet.toneColor(row.statusTone)
                        }
                        Text {
                            objectName: "transferSheet.statusText." + row.index
                            Layout.maximumWidth: 270
                            text: row.hasStatus ? row.statusText : ""
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            font: Qt.font({ family: Theme.font("callout").family,
                                            pixelSize: Theme.font("callout").pixelSize,
                                            weight: row.statusKind === "final" ? Font.DemiBold : Font.Medium })
                            color: sheet.toneColor(row.statusTone)
                        }
                    }
                    Text {
                        visible: row.statusKind === "uploading"
                        Layout.alignment: Qt.AlignRight
                        text: row.hasStatus ? row.statusText : ""
                        font: Qt.font({ family: Theme.font("callout", true).family,
                                        pixelSize: Theme.font("callout").pixelSize, weight: Font.Medium })
                        color: Theme.secondaryText
                    }
                    ProgressBar {
                        visible: row.statusKind === "uploading"
                        Layout.preferredWidth: 150
                        Layout.alignment: Qt.AlignRight
                        from: 0
                        to: 1
                        value: row.hasStatus ? row.fraction : 0
                        palette.dark: Theme.accent
                        Accessible.name: row.hasStatus ? row.statusText : ""
                    }
                    Text {
                        visible: row.statusKind === "final" && text !== ""
                        Layout.maximumWidth: 300
                        Layout.alignment: Qt.AlignRight
                        text: row.hasStatus ? row.statusDetail : ""
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: Theme.font("caption")
                        color: Theme.secondaryText
                    }
                }
            }
        }

        ColumnLayout {
            visible: sheet.model.showsItems
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "transferSheet.status"
                Layout.fillWidth: true
                text: sheet.model.status
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font("callout")
                color: Theme.primaryText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ProgressBar {
                objectName: "transferSheet.progress"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: sheet.model.progress
                palette.dark: Theme.accent
                Accessible.name: sheet.model.status !== "" ? sheet.model.status : "Progress"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            BorderedButton {
                objectName: "transferSheet.cancel"
                visible: sheet.model.footerAction === "cancel"
                text: "Cancel Send"
                labelColor: sheet.red
                Accessible.name: text
                onClicked: sheet.model.cancel()
            }
            BorderedButton {
                objectName: "transferSheet.retry"
                visible: sheet.model.footerAction === "retry"
                text: "Retry Unfinished"
                Accessible.name: text
                onClicked: sheet.model.retryUnfinished()
            }
            Item { Layout.fillWidth: true; Layout.preferredHeight: 1 }
            AccentButton {
                objectName: "transferSheet.send"
                visible: !sheet.model.showsItems
                text: sheet.model.sendTitle
                enabled: sheet.model.sendEnabled
                Accessible.name: text
                onClicked: sheet.model.send()
            }
        }
    }
}
