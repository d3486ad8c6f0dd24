import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Tools

// The watched folders: adding one (scanned at once), scanning all, stopping
// one, and the running scan's progress or its last line.
ColumnLayout {
    id: view

    required property MacWatchedFoldersView model

    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                text: "Watched Folders"
                font: Theme.font("headline")
                color: Theme.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: "Index folders in place and reconcile only after a complete scan."
                font: Theme.font("caption")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        BorderedButton {
            objectName: "watched.add"
            text: "Add Folder…"
            Accessible.name: text
            onClicked: view.model.addWatchedFolder()
        }
        BorderedButton {
            objectName: "watched.scan"
            text: view.model.scanButtonTitle
            enabled: view.model.scanEnabled
            Accessible.name: text
            onClicked: view.model.scanNow()
        }
    }

    Text {
        objectName: "watched.empty"
        visible: view.model.folders.length === 0
        topPadding: 8
        bottomPadding: 8
        text: "No watched folders. Music added normally is unaffected."
        font: Theme.font("body")
        color: Theme.secondaryText
    }

    Repeater {
        model: view.model.folders
        delegate: GlassPanel {
            id: row
            required property var modelData
            objectName: "watched.folder." + modelData.name
            Layout.fillWidth: true
            implicitHeight: rowContent.implicitHeight + 20
            cornerRadius: 12
            surfaceOpacity: 0.46
            moreTransparent: true

            RowLayout {
                id: rowContent
                x: 10
                y: 10
                width: row.width - 20
                spacing: 10
                Icon {
                    name: "folder.fill"
                    size: 16
                    color: Theme.secondaryText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        font: Theme.font("body")
                        color: Theme.primaryText
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.pathHint
                        textFormat: Text.PlainText
                        font: Theme.font("caption")
                        color: Theme.tertiaryText
                        elide: Text.ElideMiddle
                    }
                }
                ToolButton {
                    objectName: "watched.stop." + row.modelData.name
                    flat: true
                    Accessible.name: "Stop Watching"
                    ToolTip.visible: hovered
                    ToolTip.text: "Stop Watching"
                    contentItem: Icon {
                        name: "minus.circle"
                        size: 16
                        color: Theme.dark ? "#ff453a" : "#ff3b30"
                    }
                    onClicked: view.model.stopWatching(row.modelData.id)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "watched.progress"
        Layout.fillWidth: true
        visible: view.model.scanning && view.model.status !== ""
        spacing: 7
        RowLayout {
            spacing: 8
            BusyIndicator {
                running: parent.visible
                implicitWidth: 14
                implicitHeight: 14
                padding: 0
            }
            Text {
                text: view.model.status
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.secondaryText
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: view.model.showsProgressBar
            from: 0
            to: 1
            value: view.model.progress
            Accessible.name: "Watched folder import progress"
        }
        Text {
            visible: !view.model.showsProgressBar
            text: "You can keep using Velmo while it searches this folder."
            font: Theme.font("caption2")
            color: Theme.tertiaryText
        }
    }

    Text {
        objectName: "watched.status"
        Layout.fillWidth: true
        visible: !view.model.scanning && view.model.status !== ""
        text: view.model.status
        textFormat: Text.PlainText
        font: Theme.font("caption")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
}
