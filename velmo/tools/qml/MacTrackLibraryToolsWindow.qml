import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Velmo.Design
import Velmo.Browse
import Velmo.Tools

// The library-info window of one track: header, metadata, artwork and lyrics
// over the vinyl field, then the message line. Title, size and flags are the
// controller's.
Window {
    id: window
    objectName: "libraryInfoWindow"

    required property TrackLibraryToolsModel model
    // Read once, when the window is made; no scheme: the system's.
    property color tint: Theme.accent
    property var darkScheme: null
    readonly property bool dark: typeof darkScheme === "boolean" ? darkScheme : Theme.dark

    width: 720
    height: 760
    minimumWidth: 560
    minimumHeight: 560
    title: model.windowTitle
    color: dark ? "#0b0f17" : "#e7e9ed"
    palette.highlight: tint
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase
    palette.light: dark ? Theme.controlBase : "white"

    component Caption: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font: Theme.font("caption")
        color: Theme.secondaryText
    }
    component Headline: Text {
        font.family: Theme.fontFamily
        font.pixelSize: Theme.font("headline").pixelSize
        font.weight: Font.DemiBold
        color: Theme.primaryText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    component Field: RowLayout {
        id: field
        property alias label: name.text
        property alias value: input.text
        property alias input: input
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 10
        Text {
            id: name
            Layout.preferredWidth: 96
            font: Theme.font("body")
            color: Theme.primaryText
        }
        FieldBox {
            id: input
            Layout.fillWidth: true
            Accessible.name: name.text
            onTextEdited: field.edited(text)
        }
    }

    VinylField {
        anchors.fill: parent
    }

    Flickable {
        id: scroller
        objectName: "libraryInfo.scroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            Accessible.name: "Library info scroll bar"
        }

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 18

            GlassPanel {
                objectName: "libraryInfo.header"
                Layout.fillWidth: true
                Layout.preferredHeight: header.implicitHeight + 36
                cornerRadius: 20
                interactive: false
                surfaceOpacity: 0.68
                moreTransparent: true
                frosted: false

                RowLayout {
                    id: header
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 16
                    ArtworkView {
                        objectName: "libraryInfo.artwork"
                        Layout.preferredWidth: 100
                        Layout.preferredHeight: 100
                        artworkKey: window.model.artworkKey
                        seed: window.model.seed
                        monogramSource: window.model.monogramSource
                        cornerRadius: 12
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: "LIBRARY INFO"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("caption").pixelSize
                            font.weight: Font.Bold
                            color: window.tint
                        }
                        Text {
                            objectName: "libraryInfo.title"
                            Layout.fillWidth: true
                            text: window.model.headerTitle
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("title2").pixelSize
                            font.weight: Font.Bold
                            color: Theme.primaryText
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "libraryInfo.artist"
                            Layout.fillWidth: true
                            text: window.model.headerArtist
                            textFormat: Text.PlainText
                            font: Theme.font("body")
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            GlassPanel {
                objectName: "libraryInfo.metadata"
                Layout.fillWidth: true
                Layout.preferredHeight: metadata.implicitHeight + 36
                cornerRadius: 18
                interactive: false
                surfaceOpacity: 0.64
                moreTransparent: true
                frosted: false

                ColumnLayout {
                    id: metadata
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 12
                    Headline { text: "Metadata" }
                    Field {
                        objectName: "libraryInfo.titleField"
                        label: "Title"
                        value: window.model.title
                        onEdited: text => window.model.title = text
                    }
                    Field {
                        objectName: "libraryInfo.artistField"
                        label: "Artist"
                        value: window.model.artist
                        onEdited: text => window.model.artist = text
                    }
                    Field {
                        objectName: "libraryInfo.albumField"
                        label: "Album"
                        value: window.model.album
                        onEdited: text => window.model.album = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        visible: window.model.compilationAlbum
                        Text {
                            Layout.preferredWidth: 96
                            text: "Album Artist"
                            font: Theme.font("body")
                            color: Theme.primaryText
                        }
                        Text {
                            objectName: "libraryInfo.fixedAlbumArtist"
                            Layout.fillWidth: true
                            leftPadding: 6
                            text: "Various Artists"
                            font: Theme.font("body")
                            color: Theme.secondaryText
                        }
                    }
                    Field {
                        objectName: "libraryInfo.albumArtist"
                        visible: !window.model.compilationAlbum
                        label: "Album Artist"
                        value: window.model.albumArtist
                        onEdited: text => window.model.albumArtist = text
                    }
                    CheckField {
                        objectName: "libraryInfo.compilation"
                        text: "Compilation album"
                        checked: window.model.compilationAlbum
                        Accessible.name: text
                        onToggled: window.model.compilationAlbum = checked
                    }
                    Caption {
                        text: "Compilation groups this track under Various Artists and preserves its individual artist. To repair a split album, choose Group Album Tracks below."
                    }
                    BorderedButton {
                        objectName: "libraryInfo.group"
                        text: "Group Album Tracks…"
                        Accessible.name: text
                        onClicked: window.model.openAlbumGrouping()
                    }
                    CheckField {
                        objectName: "libraryInfo.writeToSource"
                        text: "Also write title and artist to the source file"
                        checked: window.model.writeToSource
                        Accessible.name: text
                        onToggled: window.model.writeToSource = checked
                    }
                    Caption { text: window.model.writeCaption }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        AccentButton {
                            objectName: "libraryInfo.save"
                            text: "Save"
                            enabled: window.model.canSave
                            onClicked: window.model.save()
                        }
                        BorderedButton {
                            objectName: "libraryInfo.restore"
                            visible: window.model.showsRestore
                            text: "Restore Source Metadata"
                            Accessible.name: text
                            onClicked: window.model.restoreSource()
                        }
                        Item { Layout.fillWidth: true }
                        BorderedButton {
                            objectName: "libraryInfo.identify"
                            visible: window.model.identifyOffered
                            text: window.model.identifying ? "Listening…" : "Identify with AcoustID"
                            enabled: window.model.identifyEnabled
                            Accessible.name: text
                            onClicked: window.model.identify()
                        }
                    }
                    Caption {
                        objectName: "libraryInfo.identifyHint"
                        visible: window.model.identifyOffered && !window.model.onlineEnabled
                        text: "Turn on Online Features to use AcoustID."
                    }
                    GlassPanel {
                        objectName: "libraryInfo.suggestion"
                        visible: window.model.hasSuggestion
                        Layout.fillWidth: true
                        Layout.preferredHeight: suggestion.implicitHeight + 24
                        cornerRadius: 12
                        interactive: false
                        surfaceOpacity: 0.48
                        moreTransparent: true
                        frosted: false
                        ColumnLayout {
                            id: suggestion
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 6
                            Text {
                                text: window.model.suggestionHeadline
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.font("subheadline").pixelSize
                                font.weight: Font.Bold
                                color: Theme.primaryText
                            }
                            Text {
                                Layout.fillWidth: true
                                text: window.model.suggestionLine
                                textFormat: Text.PlainText
                                font: Theme.font("body")
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                            Text {
                                visible: text.length > 0
                                text: window.model.suggestionAlbum
                                textFormat: Text.PlainText
                                font: Theme.font("body")
                                color: Theme.secondaryText
                            }
                            AccentButton {
                                objectName: "libraryInfo.applySuggestion"
                                text: "Apply Suggestion"
                                onClicked: window.model.applySuggestion()
                            }
                        }
                    }
                }
            }

            GlassPanel {
                objectName: "libraryInfo.artworkSection"
                Layout.fillWidth: true
                Layout.preferredHeight: artwork.implicitHeight + 36
                cornerRadius: 18
                interactive: false
                surfaceOpacity: 0.64
                moreTransparent: true
                frosted: false

                ColumnLayout {
                    id: artwork
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 12
                    Headline { text: "Artwork" }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        FieldBox {
                            objectName: "libraryInfo.artworkQuery"
                            Layout.fillWidth: true
                            placeholderText: "Artist and album"
                            text: window.model.artworkQuery
                            Accessible.name: "Artist and album"
                            onTextEdited: window.model.artworkQuery = text
                            onAccepted: window.model.searchArtwork()
                        }
                        BorderedButton {
                            objectName: "libraryInfo.search"
                            text: window.model.findingArtwork ? "Searching…" : "Search"
                            enabled: window.model.searchEnabled
                            Accessible.name: text
                            onClicked: window.model.searchArtwork()
                        }
                        BorderedButton {
                            objectName: "libraryInfo.chooseFile"
                            text: "Choose File…"
                            Accessible.name: text
                            onClicked: window.model.chooseArtworkFile()
                        }
                    }
                    Caption {
                        objectName: "libraryInfo.searchHint"
                        visible: !window.model.onlineEnabled
                        text: "Online cover search is off. Choosing a local image remains available."
                    }
                    GridLayout {
                        objectName: "libraryInfo.candidates"
                        Layout.fillWidth: true
                        visible: candidates.count > 0
                        columns: BrowseStyle.gridColumnCount(width, 110, 110, 12)
                        columnSpacing: 12
                        rowSpacing: 12
                        Repeater {
                            id: candidates
                            model: window.model.artworkResults
                            delegate: AbstractButton {
                                id: cell
                                required property int index
                                required property string thumbnail
                                required property string title
                                required property string artist
                                required property string accessibleName
                                Layout.fillWidth: true
                                Layout.preferredHeight: cellColumn.implicitHeight
                                objectName: "libraryInfo.candidate." + index
                                Accessible.name: accessibleName
                                onClicked: window.model.applyCandidate(index)
                                contentItem: ColumnLayout {
                                    id: cellColumn
                                    spacing: 4
                                    Rectangle {
                                        Layout.fillWidth: true
                                        Layout.preferredHeight: width
                                        radius: 9
                                        clip: true
                                        color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g,
                                                       Theme.primaryText.b, 0.06)
                                        Image {
                                            anchors.fill: parent
                                            source: cell.thumbnail
                                            fillMode: Image.PreserveAspectCrop
                                            asynchronous: true
                                        }
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: cell.title
                                        textFormat: Text.PlainText
                                        font: Theme.font("caption")
                                        color: Theme.primaryText
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: cell.artist
                                        textFormat: Text.PlainText
                                        font: Theme.font("caption2")
                                        color: Theme.secondaryText
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }
                }
            }

            GlassPanel {
                objectName: "libraryInfo.lyricsSection"
                Layout.fillWidth: true
                Layout.preferredHeight: lyrics.implicitHeight + 36
                cornerRadius: 18
                interactive: false
                surfaceOpacity: 0.64
                moreTransparent: true
                frosted: false

                ColumnLayout {
                    id: lyrics
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        Headline { text: "Lyrics" }
                        Item { Layout.fillWidth: true }
                        BorderedButton {
                            objectName: "libraryInfo.loadLyrics"
                            text: window.model.loadingLyrics ? "Loading…" : "Load Lyrics"
                            enabled: !window.model.loadingLyrics
                            Accessible.name: text
                            onClicked: window.model.loadLyrics()
                        }
                    }
                    Label {
                        objectName: "libraryInfo.instrumental"
                        visible: window.model.hasLyrics && window.model.lyricsInstrumental
                        text: "♪ Instrumental"
                        font: Theme.font("body")
                        color: Theme.primaryText
                    }
                    TextEdit {
                        objectName: "libraryInfo.lyricsText"
                        Layout.fillWidth: true
                        visible: window.model.hasLyrics && !window.model.lyricsInstrumental
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: window.model.lyricsText
                        font: Theme.font("body")
                        color: Theme.primaryText
                    }
                    Text {
                        objectName: "libraryInfo.lyricsSource"
                        visible: window.model.hasLyrics
                        text: window.model.lyricsSourceLine
                        font: Theme.font("caption")
                        color: Theme.tertiaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: !window.model.hasLyrics
                        wrapMode: Text.Wrap
                        text: "Embedded lyrics work offline. With Online Features enabled, Velmo checks LRCLIB and caches the result locally."
                        font: Theme.font("body")
                        color: Theme.secondaryText
                    }
                }
            }

            Caption {
                objectName: "libraryInfo.message"
                visible: text.length > 0
                text: window.model.message
            }
        }
    }
}
