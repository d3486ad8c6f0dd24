import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velmo.Design
import Velmo.Browse
import Velmo.Tools

// The track details window of one track: header, credits, file, and the
// closing caption, over the vinyl field. Title, size and flags are the
// controller's.
Window {
    id: window
    objectName: "trackDetailsWindow"

    required property TrackDetailsModel model
    // Read once, when the window is made; no scheme: the system's.
    property color tint: Theme.accent
    property var darkScheme: null
    readonly property bool dark: typeof darkScheme === "boolean" ? darkScheme : Theme.dark

    width: 620
    height: 680
    minimumWidth: 500
    minimumHeight: 520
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

    Component.onCompleted: model.loadFileFormat()

    VinylField {
        id: field
        anchors.fill: parent
    }

    Flickable {
        id: scroller
        objectName: "trackDetails.scroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 52
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            Accessible.name: "Track details scroll bar"
        }

        Column {
            id: column
            x: 26
            y: 26
            width: scroller.width - 52
            spacing: 20

            GlassPanel {
                objectName: "trackDetails.header"
                width: parent.width
                height: header.implicitHeight + 40
                cornerRadius: 22
                interactive: false
                surfaceOpacity: 0.72
                moreTransparent: true
                frosted: false

                Row {
                    id: header
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 20

                    ArtworkView {
                        objectName: "trackDetails.artwork"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 126
                        height: 126
                        artworkKey: window.model.artworkKey
                        seed: window.model.seed
                        monogramSource: window.model.monogramSource
                        cornerRadius: 16
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 146
                        spacing: 7
                        Text {
                            text: "TRACK DETAILS"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("caption").pixelSize
                            font.weight: Font.Bold
                            color: window.tint
                        }
                        Text {
                            objectName: "trackDetails.title"
                            width: parent.width
                            text: window.model.title
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("title").pixelSize
                            font.weight: Font.Bold
                            color: Theme.primaryText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "trackDetails.artist"
                            width: parent.width
                            text: window.model.artist
                            textFormat: Text.PlainText
                            font: Theme.font("title3")
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "trackDetails.albumLine"
                            width: parent.width
                            text: window.model.albumLine
                            textFormat: Text.PlainText
                            font: Theme.font("body")
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                        }
                        BorderedButton {
                            objectName: "trackDetails.editLibraryInfo"
                            visible: window.model.offersLibraryInfo
                            symbol: "pencil.and.list.clipboard"
                            size: 11
                            text: "Edit Library Info…"
                            onClicked: window.model.editLibraryInfo()
                        }
                    }
                }
            }

            Column {
                objectName: "trackDetails.credits"
                width: parent.width
                spacing: 8
                visible: window.model.creditsState !== TrackDetailsModel.Hidden

                Text {
                    x: 4
                    text: "Credits"
                    font: Theme.font("headline")
                    color: Theme.secondaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                GlassPanel {
                    width: parent.width
                    height: creditsContent.implicitHeight
                    cornerRadius: 18
                    interactive: false
                    surfaceOpacity: 0.68
                    moreTransparent: true
                    frosted: false

                    Column {
                        id: creditsContent
                        width: parent.width

                        ToolDetailRows {
                            objectName: "trackDetails.creditRows"
                            width: parent.width
                            visible: window.model.creditsState === TrackDetailsModel.Stored
                            rows: window.model.creditRows
                        }
                        Row {
                            objectName: "trackDetails.enriching"
                            visible: window.model.creditsState === TrackDetailsModel.Enriching
                            padding: 16
                            spacing: 10
                            BusyIndicator {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                running: parent.visible
                                Accessible.name: "Looking up documented credits…"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Looking up documented credits…"
                                font: Theme.font("body")
                                color: Theme.secondaryText
                            }
                        }
                        Column {
                            objectName: "trackDetails.failure"
                            width: parent.width
                            visible: window.model.creditsState === TrackDetailsModel.Failed
                            padding: 16
                            spacing: 10
                            Text {
                                objectName: "trackDetails.error"
                                width: parent.width - 32
                                text: window.model.enrichError
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Theme.font("body")
                                color: Theme.secondaryText
                            }
                            BorderedButton {
                                objectName: "trackDetails.retry"
                                visible: window.model.offersRetry
                                text: "Retry"
                                onClicked: window.model.requestCredits()
                            }
                        }
                        AbstractButton {
                            objectName: "trackDetails.fillIn"
                            width: parent.width
                            height: fillInRow.implicitHeight
                            visible: window.model.creditsState === TrackDetailsModel.Offer
                            text: window.model.fillInCreditsText
                            Accessible.name: text
                            onClicked: window.model.requestCredits()
                            contentItem: Row {
                                id: fillInRow
                                padding: 16
                                spacing: 8
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "sparkles"
                                    size: 16
                                    color: window.tint
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: window.model.fillInCreditsText
                                    font: Theme.font("body")
                                    color: window.tint
                                }
                            }
                            background: Item { }
                        }
                        Text {
                            objectName: "trackDetails.offline"
                            visible: window.model.creditsState === TrackDetailsModel.Offline
                            padding: 16
                            text: "Turn on Online Features to request credits."
                            font: Theme.font("body")
                            color: Theme.secondaryText
                        }
                    }
                }
                Text {
                    objectName: "trackDetails.footnote"
                    x: 4
                    width: parent.width - 8
                    visible: window.model.creditsState === TrackDetailsModel.Stored
                    text: "Stored in Velmo only; your audio file is never rewritten."
                    wrapMode: Text.Wrap
                    font: Theme.font("caption")
                    color: Theme.tertiaryText
                }
            }

            Column {
                objectName: "trackDetails.file"
                width: parent.width
                spacing: 8

                Text {
                    x: 4
                    text: "File"
                    font: Theme.font("headline")
                    color: Theme.secondaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                GlassPanel {
                    width: parent.width
                    height: fileContent.implicitHeight
                    cornerRadius: 18
                    interactive: false
                    surfaceOpacity: 0.68
                    moreTransparent: true
                    frosted: false

                    Column {
                        id: fileContent
                        width: parent.width

                        ToolDetailRows {
                            objectName: "trackDetails.fileRows"
                            width: parent.width
                            visible: window.model.fileState === TrackDetailsModel.Rows
                            rows: window.model.fileRows
                        }
                        Text {
                            objectName: "trackDetails.unavailable"
                            width: parent.width
                            visible: window.model.fileState === TrackDetailsModel.Unavailable
                            padding: 16
                            text: window.model.fileUnavailableText
                            wrapMode: Text.Wrap
                            font: Theme.font("body")
                            color: Theme.secondaryText
                        }
                        Row {
                            objectName: "trackDetails.reading"
                            visible: window.model.fileState === TrackDetailsModel.Reading
                            padding: 16
                            spacing: 10
                            BusyIndicator {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                running: parent.visible
                                Accessible.name: "Reading the local file…"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Reading the local file…"
                                font: Theme.font("body")
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "trackDetails.caption"
                x: 4
                width: parent.width - 8
                visible: window.model.creditsState !== TrackDetailsModel.Hidden
                text: window.model.closingCaption
                wrapMode: Text.Wrap
                font: Theme.font("caption")
                color: Theme.tertiaryText
            }
        }
    }
}
