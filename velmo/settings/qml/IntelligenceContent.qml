import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// How far the sonic analysis has come, and Sound Check.
ColumnLayout {
    id: content

    required property IntelligenceCardModel model

    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text {
                text: "Sonic analysis"
                font: Theme.font("headline")
                color: Theme.primaryText
            }
            Text {
                objectName: "intelligence.sonicStatus"
                Layout.fillWidth: true
                text: content.model.sonicStatus
                font: Theme.font("callout")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        BorderedButton {
            objectName: "intelligence.analyse"
            Layout.alignment: Qt.AlignTop
            text: "Analyse Library"
            enabled: content.model.canAnalyseLibrary
            Accessible.name: text
            onClicked: content.model.analyseLibrary()
        }
    }

    Text {
        objectName: "intelligence.caption"
        Layout.fillWidth: true
        text: "Embeddings, mood tags and tempo are calculated on this computer and improve local similarity, sequencing and AI-result refinement. Audio is never uploaded."
        font: Theme.font("caption")
        color: Theme.tertiaryText
        wrapMode: Text.Wrap
    }

    PanelDivider {}

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "intelligence.soundCheck"
        title: "Sound Check"
        subtitle: "Normalize playback using locally measured EBU R128 loudness."
        checked: content.model.soundCheckEnabled
        onToggled: (checked) => content.model.soundCheckEnabled = checked
    }
}
