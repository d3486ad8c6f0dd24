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
            text: "Apple does not expose app-controlled Apple Music crossfade on this computer. Velmo follows the transition behaviour selected in Apple’s Music app."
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
        text: "Lossless, Hi-Res Lossless, Dolby Atmos, audio quality, downloads, EQ and gapless delivery are chosen by Apple’s Music settings and the track, route and network. Velmo can show the stream Apple selected, but cannot override it."
        font: Theme.font("caption")
        color: Theme.tertiaryText
        wrapMode: Text.Wrap
    }
}
