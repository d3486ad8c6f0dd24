import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The library card: automatic completion with its progress or last status,
// the artwork opt-in, the manual search with its progress, artist notes.
ColumnLayout {
    id: content

    required property MacSettingsView settings
    readonly property MacLibrarySettingsModel model: settings.libraryCard

    spacing: 14

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3
        Text {
            text: "Complete new imports automatically"
            font: Theme.font("headline")
            color: Theme.primaryText
        }
        Text {
            Layout.fillWidth: true
            text: "While Online Features are on, Velmo fetches missing covers and fills in only track details that are truly unknown after each import. Source files are never changed."
            font: Theme.font("callout")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        objectName: "library.enrichmentProgress"
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        visible: content.model.isEnriching
        spacing: 7
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "Finding missing artwork and metadata"
        Accessible.description: content.model.enrichmentRemainingText

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            BusyIndicator {
                running: parent.visible
                implicitWidth: 16
                implicitHeight: 16
                padding: 0
            }
            Text {
                text: "Finding missing artwork and metadata"
                font: Qt.font({ family: Theme.font("subheadline").family,
                                pixelSize: Theme.font("subheadline").pixelSize, weight: Font.DemiBold })
                color: Theme.primaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                text: content.model.enrichmentCounts
                font: Theme.font("caption")
                color: Theme.secondaryText
            }
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: content.model.currentAlbumName
            textFormat: Text.PlainText
            font: Theme.font("caption")
            color: Theme.secondaryText
            elide: Text.ElideMiddle
        }
        ProgressBar {
            Layout.fillWidth: true
            from: 0
            to: 1
            value: content.model.enrichmentProgress
            Accessible.name: "Automatic artwork and metadata progress"
        }
        Text {
            objectName: "library.enrichmentRemaining"
            text: content.model.enrichmentRemainingText
            font: Theme.font("caption")
            color: Theme.secondaryText
        }
    }

    RowLayout {
        objectName: "library.enrichmentStatus"
        Layout.fillWidth: true
        visible: !content.model.isEnriching && content.model.enrichmentStatus !== ""
        spacing: 6
        Icon {
            name: content.model.enrichmentWaiting ? "pause.circle" : "checkmark.circle"
            size: 12
            color: Theme.secondaryText
        }
        Text {
            Layout.fillWidth: true
            text: content.model.enrichmentStatus
            textFormat: Text.PlainText
            font: Theme.font("caption")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    PanelDivider {}

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "library.lookupAllArtwork"
        title: "Look up all missing artwork"
        subtitle: "Search the existing library for albums that have no embedded or saved artwork."
        checked: content.settings.automaticArtworkLookup
        enabled: content.model.onlineEnabled
        onToggled: (checked) => content.settings.automaticArtworkLookup = checked
    }

    PanelDivider {}

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text {
                text: "Find missing artwork"
                font: Theme.font("headline")
                color: Theme.primaryText
            }
            Text {
                objectName: "library.findArtworkSubtitle"
                Layout.fillWidth: true
                text: content.model.findArtworkSubtitle
                font: Theme.font("callout")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        BorderedButton {
            objectName: "library.findArtwork"
            Layout.alignment: Qt.AlignTop
            text: content.model.isFindingArtwork ? "Searching…" : "Find Artwork"
            enabled: content.model.findArtworkEnabled
            Accessible.name: text
            onClicked: content.model.findArtwork()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: content.model.isFindingArtwork
        spacing: 4
        ProgressBar {
            Layout.fillWidth: true
            from: 0
            to: Math.max(content.model.artworkTotal, 1)
            value: content.model.artworkCompleted
            Accessible.name: content.model.artworkStatus
        }
        Text {
            Layout.fillWidth: true
            text: content.model.artworkStatus
            textFormat: Text.PlainText
            font: Theme.font("caption")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
    Text {
        objectName: "library.artworkStatus"
        Layout.fillWidth: true
        visible: !content.model.isFindingArtwork && text !== ""
        text: content.model.artworkStatus
        textFormat: Text.PlainText
        font: Theme.font("caption")
        color: Theme.tertiaryText
        wrapMode: Text.Wrap
    }

    PanelDivider {}

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "library.artistNotes"
        title: "Artist Notes"
        subtitle: "Show cached factual artist biographies and photos; fetch new notes only when Online Features is on."
        checked: content.settings.artistNotesEnabled
        onToggled: (checked) => content.settings.artistNotesEnabled = checked
    }
}
