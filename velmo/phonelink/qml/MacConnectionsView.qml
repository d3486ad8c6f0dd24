import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.PhoneLink

// The Connections page: the audio output, sending to and receiving from
// nearby devices, and remote control with its pairing code. Showing the
// page brings the remote-control server in step with its setting; the
// window lays its header over `flickable`.
Item {
    id: page
    objectName: "mac.connections"

    required property MacConnectionsModel model
    readonly property Flickable flickable: scroller
    // Where the window's header ends; the content starts below it.
    property real topInset: 0

    readonly property color red: Theme.dark ? "#ff453a" : "#ff3b30"

    Accessible.role: Accessible.Pane
    Accessible.name: "Connections"

    Component.onCompleted: page.model.appear()
    Component.onDestruction: page.model.disappear()

    component Card: GlassPanel {
        id: card
        property real inset: 20
        default property alias body: holder.data
        cornerRadius: 18
        surfaceOpacity: 0.58
        moreTransparent: true
        implicitWidth: 200
        implicitHeight: holder.childrenRect.height + 2 * inset
        Item {
            id: holder
            x: card.inset
            y: card.inset
            width: card.width - 2 * card.inset
            height: childrenRect.height
        }
    }

    component IconTile: GlassPanel {
        property alias symbol: glyph.name
        property bool active: true
        implicitWidth: 42
        implicitHeight: 42
        cornerRadius: 12
        moreTransparent: true
        surfaceOpacity: active ? 0.7 : 0.48
        Icon {
            id: glyph
            anchors.centerIn: parent
            name: "airplayaudio"
            size: 20
            color: active ? Theme.accent : Theme.secondaryText
        }
    }

    component TransferCard: Card {
        id: transferCard
        property string symbol
        property bool active
        property string title
        property string detail
        property string buttonText
        property bool buttonEnabled: true
        property string buttonName
        signal activated()
        inset: 18
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.alignment: Qt.AlignTop
        Layout.minimumHeight: 132
        Layout.preferredHeight: Math.max(132, implicitHeight)
        RowLayout {
            width: parent.width
            spacing: 14
            IconTile {
                Layout.alignment: Qt.AlignTop
                symbol: transferCard.symbol
                active: transferCard.active
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 5
                Text {
                    text: transferCard.title
                    font: Theme.font("headline")
                    color: Theme.primaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: transferCard.buttonName + ".detail"
                    Layout.fillWidth: true
                    text: transferCard.detail
                    font: Theme.font("callout")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                BorderedButton {
                    objectName: transferCard.buttonName
                    Layout.topMargin: 4
                    text: transferCard.buttonText
                    enabled: transferCard.buttonEnabled
                    Accessible.name: text
                    onClicked: transferCard.activated()
                }
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 60
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 30
            y: 30
            width: Math.min(940, scroller.width - 60)
            spacing: 20

            Card {
                objectName: "connections.output"
                Layout.fillWidth: true
                surfaceOpacity: 0.7
                RowLayout {
                    width: parent.width
                    spacing: 16
                    IconTile { symbol: "airplayaudio"; active: true }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: "Audio Output"
                            font: Theme.font("headline")
                            color: Theme.primaryText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "connections.outputName"
                            Layout.fillWidth: true
                            text: page.model.outputName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Qt.font({ family: Theme.font("title3").family,
                                            pixelSize: Theme.font("title3").pixelSize, weight: Font.DemiBold })
                            color: Theme.primaryText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "connections.outputRate"
                            Layout.fillWidth: true
                            text: page.model.outputRateLine
                            font: Theme.font("callout")
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Item { Layout.preferredWidth: 20 }
                    AccentButton {
                        objectName: "connections.chooseOutput"
                        text: "Choose Output…"
                        Accessible.name: text
                        Accessible.description: "Opens the system sound settings for speakers and headphones"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: Accessible.description
                        onClicked: page.model.chooseOutput()
                    }
                }
            }

            GridLayout {
                objectName: "connections.transferCards"
                readonly property bool sideBySide: column.width >= 640
                Layout.fillWidth: true
                columns: sideBySide ? 2 : 1
                columnSpacing: 14
                rowSpacing: 14

                TransferCard {
                    objectName: "connections.sendCard"
                    symbol: "iphone.and.arrow.forward"
                    active: page.model.canSend
                    title: "Send to iPhone"
                    detail: page.model.sendDetail
                    buttonText: "Send Music…"
                    buttonEnabled: page.model.canSend
                    buttonName: "connections.sendMusic"
                    onActivated: page.model.sendMusic()
                }
                TransferCard {
                    objectName: "connections.receiveCard"
                    symbol: page.model.receiveSymbol
                    active: page.model.receiverRunning
                    title: "Receive on this computer"
                    detail: page.model.receiveDetail
                    buttonText: page.model.receiveButton
                    buttonName: "connections.receive"
                    onActivated: page.model.receiveOnThisComputer()
                }
            }

            Card {
                objectName: "connections.remote"
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 14
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 14
                        IconTile {
                            objectName: "connections.remoteIcon"
                            symbol: "laptopcomputer.and.iphone"
                            active: page.model.remoteActive
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                text: "Velmo Remote"
                                font: Theme.font("headline")
                                color: Theme.primaryText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "Let paired iPhone and iPad devices control playback and view this computer’s output."
                                font: Theme.font("callout")
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        ToggleSwitch {
                            objectName: "connections.remoteToggle"
                            checked: page.model.remoteControlEnabled
                            Accessible.name: "Allow remote control"
                            onToggled: page.model.remoteControlEnabled = checked
                        }
                    }
                    Rectangle {
                        visible: page.model.remoteControlEnabled
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: Theme.secondaryText
                        opacity: 0.4
                    }
                    RowLayout {
                        objectName: "connections.pairingRow"
                        visible: page.model.remoteControlEnabled
                        Layout.fillWidth: true
                        ColumnLayout {
                            spacing: 3
                            Text {
                                text: "Pair from Velmo Settings on iPhone or iPad"
                                font: Qt.font({ family: Theme.font("callout").family,
                                                pixelSize: Theme.font("callout").pixelSize, weight: Font.Medium })
                                color: Theme.primaryText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                text: "Trusted local networks only"
                                font: Theme.font("caption")
                                color: Theme.secondaryText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        Item { Layout.fillWidth: true; Layout.preferredHeight: 1 }
                        TextEdit {
                            objectName: "connections.pairingCode"
                            visible: page.model.pairingCode !== ""
                            text: page.model.pairingCode
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            font: Qt.font({ family: Theme.font("title3", true).family,
                                            pixelSize: Theme.font("title3").pixelSize, weight: Font.Bold })
                            color: Theme.primaryText
                            selectionColor: Theme.accent
                            activeFocusOnTab: false
                            Accessible.role: Accessible.StaticText
                            Accessible.name: page.model.spokenPairingCode
                        }
                        BusyIndicator {
                            objectName: "connections.pairingSpinner"
                            visible: page.model.pairingCode === ""
                            running: visible
                            Layout.preferredWidth: 22
                            Layout.preferredHeight: 22
                            Accessible.name: "Starting remote control"
                        }
                    }
                    Row {
                        objectName: "connections.remoteError"
                        visible: page.model.serverError !== ""
                        spacing: 6
                        Accessible.role: Accessible.StaticText
                        Accessible.name: errorText.text
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "exclamationmark.triangle.fill"
                            size: 13
                            color: page.red
                        }
                        Text {
                            id: errorText
                            objectName: "connections.remoteErrorText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.model.serverError
                            textFormat: Text.PlainText
                            font: Theme.font("caption")
                            color: page.red
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 4
                Layout.rightMargin: 4
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: privacy.text
                Icon {
                    Layout.alignment: Qt.AlignTop
                    name: "lock.shield"
                    size: 13
                    color: Theme.tertiaryText
                }
                Text {
                    id: privacy
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Output selection stays with the system. Device transfer and remote control stay on your local network."
                    font: Theme.font("caption")
                    color: Theme.tertiaryText
                }
            }
        }
    }
}
