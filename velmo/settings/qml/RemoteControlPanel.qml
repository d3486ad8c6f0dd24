import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// Whether paired phones may control playback, and the code they need.
ColumnLayout {
    id: panel

    required property MacSettingsView settings

    spacing: 14

    ToggleSwitch {
        objectName: "remote.enabled"
        text: "Allow remote control"
        checked: panel.settings.remoteControlEnabled
        Accessible.name: text
        onToggled: panel.settings.remoteControlEnabled = checked
    }

    Text {
        Layout.fillWidth: true
        text: "Let paired iPhone and iPad devices control playback and see this computer’s current output."
        font: Theme.font("callout")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    PanelDivider {
        visible: panel.settings.showsPairingRow
    }

    RowLayout {
        objectName: "remote.pairingRow"
        visible: panel.settings.showsPairingRow
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: "Pair iPhone or iPad"
                font: Theme.font("headline")
                color: Theme.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: "In Velmo on your device, open Settings → Playback → Velmo for Mac Remote."
                font: Theme.font("caption")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        TextEdit {
            objectName: "remote.pairingCode"
            text: panel.settings.pairingCode
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            font: Qt.font({ family: Theme.font("title3", true).family, pixelSize: Theme.font("title3").pixelSize,
                            weight: Font.Bold })
            color: Theme.primaryText
            Accessible.name: "Pairing code " + text
        }
    }

    Text {
        objectName: "remote.error"
        visible: panel.settings.remoteServerError !== ""
        Layout.fillWidth: true
        text: panel.settings.remoteServerError
        textFormat: Text.PlainText
        font: Theme.font("caption")
        color: Theme.dark ? "#ff453a" : "#ff3b30"
        wrapMode: Text.Wrap
    }

    Text {
        Layout.fillWidth: true
        text: "Remote control is available only on your trusted local network while Velmo is open."
        font: Theme.font("caption")
        color: Theme.tertiaryText
        wrapMode: Text.Wrap
    }
}
