import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The add-music card: five ways in, then the library's import as it runs
// (spinner, counts, status, bar, remaining time) or its last sentence.
ColumnLayout {
    id: content

    required property MacSettingsView settings
    readonly property MacAddMusicSettingsModel model: settings.addMusic

    spacing: 0

    AddMusicRow {
        objectName: "addMusic.nas"
        title: "Connect a NAS"
        subtitle: "Choose a mounted network music folder and keep your library in sync over Wi-Fi."
        symbol: "externaldrive.connected.to.line.below"
        onClicked: content.model.connectNASFolder()
    }
    PanelDivider {}
    AddMusicRow {
        objectName: "addMusic.files"
        title: "Choose Files"
        subtitle: "Pick tracks from your file manager or a plugged-in drive."
        symbol: "folder"
        enabled: content.model.chooseFilesEnabled
        onClicked: content.model.chooseMusicFiles()
    }
    PanelDivider {}
    AddMusicRow {
        objectName: "addMusic.watch"
        title: "Watch a Folder"
        subtitle: "Keep a music folder and your Velmo library in sync."
        symbol: "folder.badge.gearshape"
        onClicked: content.settings.showingWatchedFolders = true
    }
    PanelDivider {}
    AddMusicRow {
        objectName: "addMusic.receive"
        title: "Receive from iPhone"
        subtitle: "Transfer onboard iPhone files directly over Wi-Fi, or import music AirDropped to this computer."
        symbol: "iphone.and.arrow.forward"
        onClicked: content.settings.showingReceiveOnMac = true
    }
    PanelDivider {}
    AddMusicRow {
        objectName: "addMusic.audioCD"
        title: "Import Audio CD"
        subtitle: "Copy tracks from an audio CD into your local Velmo library before ejecting the disc."
        symbol: "opticaldisc"
        enabled: content.model.audioCDEnabled
        onClicked: content.settings.showingCDImport = true
    }

    PanelDivider {
        visible: content.model.showsStatus
    }

    ColumnLayout {
        objectName: "addMusic.progress"
        Layout.fillWidth: true
        Layout.topMargin: 10
        Layout.bottomMargin: 2
        visible: content.model.showsStatus && content.model.isImporting
        spacing: 8
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "Adding music to your library"
        Accessible.description: content.model.status + ". " + content.model.remainingText

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            BusyIndicator {
                running: parent.visible
                implicitWidth: 18
                implicitHeight: 18
                padding: 0
            }
            Text {
                text: "Adding music to your library"
                font: Theme.font("headline")
                color: Theme.primaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "addMusic.counts"
                visible: text !== ""
                text: content.model.countsText
                font: Theme.font("caption")
                color: Theme.secondaryText
            }
        }
        Text {
            objectName: "addMusic.status"
            Layout.fillWidth: true
            text: content.model.status
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryText
            maximumLineCount: 2
            elide: Text.ElideMiddle
            wrapMode: Text.Wrap
        }
        ProgressBar {
            Layout.fillWidth: true
            from: 0
            to: 1
            value: content.model.progressFraction
            Accessible.name: "Music import progress"
        }
        Text {
            objectName: "addMusic.remaining"
            text: content.model.remainingText
            font: Theme.font("caption")
            color: Theme.secondaryText
        }
    }

    RowLayout {
        objectName: "addMusic.finished"
        Layout.fillWidth: true
        Layout.topMargin: 10
        visible: content.model.showsStatus && !content.model.isImporting
        spacing: 6
        Icon {
            name: "checkmark.circle"
            size: 14
            color: Theme.secondaryText
        }
        Text {
            objectName: "addMusic.finishedText"
            Layout.fillWidth: true
            text: content.model.status
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    BorderedButton {
        id: notImportedLink
        property bool open: false
        objectName: "addMusic.notImported"
        Layout.topMargin: 8
        visible: content.model.showsStatus && !content.model.isImporting && content.model.notImportedText !== ""
        symbol: open ? "chevron.down" : "chevron.right"
        text: content.model.notImportedText
        onClicked: open = !open
    }

    ListView {
        objectName: "addMusic.notImportedFiles"
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.preferredHeight: Math.min(contentHeight, 132)
        visible: notImportedLink.visible && notImportedLink.open
        clip: true
        model: content.model.notImportedFiles
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        delegate: Text {
            required property string modelData
            width: ListView.view.width - 12
            text: modelData
            font: Theme.font("caption")
            color: Theme.secondaryText
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
        }
    }
}
