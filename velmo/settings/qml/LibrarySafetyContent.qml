import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings
import Velmo.Sources

// The library-safety card: what a backup holds, and its three buttons.
ColumnLayout {
    id: content

    required property MacSettingsView settings
    readonly property MacLibrarySafetySettingsModel model: settings.librarySafety

    spacing: 14

    Text {
        Layout.fillWidth: true
        text: "Export a checksummed copy of Velmo's index, metadata overlays, playlists and watched-folder records. Audio files are excluded; keep your music backed up separately."
        font: Theme.font("callout")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8
        ProminentButton {
            objectName: "safety.export"
            text: "Export Library Backup…"
            enabled: content.model.exportEnabled
            Accessible.name: text
            onClicked: content.model.exportLibraryBackup()
        }
        BorderedButton {
            objectName: "safety.restore"
            text: "Restore Backup…"
            enabled: content.model.restoreEnabled
            Accessible.name: text
            onClicked: content.model.restoreBackup()
        }
        BorderedButton {
            objectName: "safety.diagnostics"
            text: "Export Diagnostics…"
            enabled: content.model.diagnosticsEnabled
            Accessible.name: text
            onClicked: content.model.exportDiagnostics()
        }
    }
}
