import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// Google Gemini: the switch, the key kept in the system keyring, the model
// id and whether AI is ready. Return in the key field saves nothing.
ColumnLayout {
    id: content

    required property DirectGeminiSettingsModel model

    spacing: 10

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "directGemini.enabled"
        title: "Use Google Gemini"
        checked: content.model.enabled
        enabled: content.model.canSwitchGemini
        onToggled: (checked) => content.model.enabled = checked
    }

    Text {
        Layout.fillWidth: true
        text: "This edition uses Google Gemini for AI. When enabled, your requests and selected music metadata are sent to Google; animating artwork also sends a reduced copy of that cover. Audio and file locations are not sent."
        font: Theme.font("caption")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    FieldBox {
        objectName: "directGemini.key"
        Layout.fillWidth: true
        echoMode: TextInput.Password
        placeholderText: "Google AI Studio API key"
        text: content.model.key
        enabled: !content.model.isWorking
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        Accessible.name: placeholderText
        onTextEdited: content.model.key = text
    }

    RowLayout {
        Layout.fillWidth: true
        BorderedButton {
            objectName: "directGemini.save"
            text: "Save Key"
            enabled: content.model.canSaveKey
            Accessible.name: text
            onClicked: content.model.startSavingKey()
        }
        BorderedButton {
            objectName: "directGemini.remove"
            text: "Remove Key"
            enabled: content.model.canRemoveKey
            Accessible.name: text
            onClicked: content.model.startRemovingKey()
        }
        LinkButton {
            objectName: "directGemini.apiKeyLink"
            visible: content.model.showsAPIKeyLink
            text: "Get an API Key"
            onClicked: content.model.openAPIKeyPage()
        }
        Item { Layout.fillWidth: true }
    }

    FieldBox {
        objectName: "directGemini.model"
        Layout.fillWidth: true
        placeholderText: "Gemini model"
        text: content.model.model
        Accessible.name: "Gemini model"
        onTextEdited: content.model.model = text
    }

    Text {
        Layout.fillWidth: true
        text: "Uses your own Google AI Studio key and its usage limits. Your key stays in this computer's system keyring and is not included in backups or music transfers."
        font: Theme.font("caption")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    Text {
        objectName: "directGemini.status"
        Layout.fillWidth: true
        text: content.model.statusMessage
        textFormat: Text.PlainText
        font: Theme.font("caption")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    Text {
        objectName: "directGemini.keyMessage"
        Layout.fillWidth: true
        visible: content.model.keyMessage !== ""
        text: content.model.keyMessage
        textFormat: Text.PlainText
        font: Theme.font("caption")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
}
