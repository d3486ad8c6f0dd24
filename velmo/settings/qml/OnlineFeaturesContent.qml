import QtQuick
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The one switch for every online feature, then the Gemini settings.
ColumnLayout {
    id: content

    required property OnlineFeaturesCardModel model
    required property DirectGeminiSettingsModel gemini

    spacing: 14

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "online.enabled"
        title: "Use the internet"
        subtitle: "Optional artwork, artist information, and public music sources. On by default so imported albums pick up cover art — turn it off to stay fully local."
        checked: content.model.enabled
        onToggled: (checked) => content.model.enabled = checked
    }

    Text {
        Layout.fillWidth: true
        text: "Local playback, import, analytics and Wi-Fi transfer keep working even if you turn this off."
        font: Theme.font("caption")
        color: Theme.tertiaryText
        wrapMode: Text.Wrap
    }

    PanelDivider {
        strength: 1
    }

    DirectGeminiSettingsContent {
        Layout.fillWidth: true
        model: content.gemini
    }
}
