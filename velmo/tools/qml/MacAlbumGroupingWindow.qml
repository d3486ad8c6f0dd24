import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Velmo.Design
import Velmo.Browse
import Velmo.Tools

// The album grouping window: the album title and artist to apply, the listed
// tracks to check, and the two actions. Title, size and flags are the
// controller's.
Window {
    id: window
    objectName: "albumGroupingWindow"

    required property AlbumGroupingModel model
    // Read once, when the window is made; no scheme: the system's.
    property color tint: Theme.accent
    property var darkScheme: null
    readonly property bool dark: typeof darkScheme === "boolean" ? darkScheme : Theme.dark

    width: 640
    height: 650
    minimumWidth: 520
    minimumHeight: 500
    title: "Group Album Tracks"
    color: dark ? "#151922" : "#f2f3f5"
    palette.highlight: tint
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase
    palette.light: dark ? Theme.controlBase : "white"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        Text {
            text: "Group as One Album"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title2").pixelSize
            font.weight: Font.Bold
            color: Theme.primaryText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Review the tracks below, including other library entries with the same album title. Only selected tracks will change. Individual artists and source files stay unchanged."
            wrapMode: Text.Wrap
            font: Theme.font("callout")
            color: Theme.secondaryText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                Layout.preferredWidth: labels.width
                text: "Album"
                font: Theme.font("body")
                color: Theme.primaryText
            }
            FieldBox {
                objectName: "albumGrouping.album"
                Layout.fillWidth: true
                placeholderText: "Album"
                text: window.model.album
                Accessible.name: "Album"
                onTextEdited: window.model.album = text
            }
        }
        CheckField {
            objectName: "albumGrouping.compilation"
            text: "Compilation album"
            checked: window.model.compilationAlbum
            Accessible.name: text
            onToggled: window.model.compilationAlbum = checked
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                id: labels
                text: "Album Artist"
                font: Theme.font("body")
                color: Theme.primaryText
            }
            Text {
                objectName: "albumGrouping.fixedAlbumArtist"
                Layout.fillWidth: true
                Layout.preferredHeight: artistField.implicitHeight
                visible: window.model.compilationAlbum
                verticalAlignment: Text.AlignVCenter
                leftPadding: 6
                text: "Various Artists"
                font: Theme.font("body")
                color: Theme.secondaryText
            }
            FieldBox {
                id: artistField
                objectName: "albumGrouping.albumArtist"
                Layout.fillWidth: true
                visible: !window.model.compilationAlbum
                placeholderText: "Album Artist"
                text: window.model.albumArtist
                Accessible.name: "Album Artist"
                onTextEdited: window.model.albumArtist = text
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "albumGrouping.count"
                text: window.model.countText
                font: Theme.font("subheadline")
                color: Theme.primaryText
            }
            Item { Layout.fillWidth: true }
            BorderedButton {
                objectName: "albumGrouping.selectAll"
                text: "Select All"
                Accessible.name: text
                onClicked: window.model.selectAll()
            }
            BorderedButton {
                objectName: "albumGrouping.deselectAll"
                text: "Deselect All"
                Accessible.name: text
                onClicked: window.model.deselectAll()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: window.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(1, 1, 1, 0.7)
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)

            ListView {
                id: list
                objectName: "albumGrouping.tracks"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: window.model.visibleTracks
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: "Tracks"
                ScrollBar.vertical: ScrollBar {
                    Accessible.name: "Tracks scroll bar"
                }
                delegate: CheckBox {
                    id: row
                    required property int index
                    required property string libraryID
                    required property string numberAndTitle
                    required property string artist
                    required property string albumArtistLine
                    required property bool selected

                    objectName: "albumGrouping.track." + libraryID
                    width: list.width
                    leftPadding: 12
                    text: numberAndTitle
                    checked: selected
                    Accessible.name: numberAndTitle
                    onToggled: window.model.setSelected(libraryID, checked)
                    contentItem: Column {
                        leftPadding: row.indicator.width + row.spacing + 4
                        spacing: 3
                        Text {
                            text: row.numberAndTitle
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("body").pixelSize
                            font.weight: Font.Medium
                            color: Theme.primaryText
                        }
                        Text {
                            text: row.artist
                            textFormat: Text.PlainText
                            font: Theme.font("caption")
                            color: Theme.primaryText
                        }
                        Text {
                            text: row.albumArtistLine
                            textFormat: Text.PlainText
                            font: Theme.font("caption")
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }
        Text {
            objectName: "albumGrouping.status"
            Layout.fillWidth: true
            visible: window.model.message !== ""
            text: window.model.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("caption")
            color: Theme.secondaryText
        }
        RowLayout {
            Layout.fillWidth: true
            BorderedButton {
                objectName: "albumGrouping.restore"
                text: "Restore Source Grouping"
                enabled: window.model.selectionDiffersFromSource
                Accessible.name: text
                onClicked: window.model.restoreSource()
            }
            Item { Layout.fillWidth: true }
            AccentButton {
                objectName: "albumGrouping.save"
                text: "Group Selected Tracks"
                enabled: window.model.canGroup
                onClicked: window.model.group()
            }
        }
    }
}
