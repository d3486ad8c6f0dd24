import QtQuick
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// What Velmo can and cannot control while Apple Music plays.
ColumnLayout {
    id: content

    required property AppleMusicCardModel model
    required property MacSettingsView settings

    spacing: 14

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3
        Text {
            text: "Crossfade"
            font: Theme.font("headline")
            color: Theme.primaryText
        }
        Text {
            Layout.fillWidth: true
            text: "Velmo plays Apple Music previews one after another, without crossfade."
            font: Theme.font("callout")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    PanelDivider {}

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "appleMusic.history"
        title: "Apple Music listening history"
        subtitle: "Let streams started in Velmo contribute to Apple Music recommendations and history."
        checked: content.model.contributesToHistory
        enabled: content.model.historyEnabled
        onToggled: (checked) => content.model.contributesToHistory = checked
    }

    PanelDivider {}

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "appleMusic.analytics"
        title: "Track in Velmo lytics"
        subtitle: "Include Apple Music tracks played in Velmo after a meaningful listen. Existing Apple Music history is not imported."
        checked: content.settings.appleMusicAnalyticsEnabled
        onToggled: (checked) => content.settings.appleMusicAnalyticsEnabled = checked
    }

    PanelDivider {}

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                text: "Current stream"
                font: Theme.font("headline")
                color: Theme.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: "Reported by Apple while an Apple Music track is playing."
                font: Theme.font("callout")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "appleMusic.variant"
            text: content.model.audioVariantLabel
            horizontalAlignment: Text.AlignRight
            font: Qt.font({ family: Theme.font("callout").family, pixelSize: Theme.font("callout").pixelSize,
                            weight: Font.DemiBold })
            color: content.model.hasActiveAudioVariant ? Theme.accent : Theme.secondaryText
        }
    }

    Text {
        Layout.fillWidth: true
        text: "Velmo plays the catalogue's 30-second previews. Lossless, Hi-Res Lossless and Dolby Atmos streams need an Apple Music subscription, which this edition does not use."
        font: Theme.font("caption")
        color: Theme.tertiaryText
        wrapMode: Text.Wrap
    }
}
