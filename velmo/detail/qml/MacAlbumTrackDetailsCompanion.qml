import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// One track's details: what the library knows, its credits and its file's
// audio properties, with the buttons to the track's own windows.
Flickable {
    id: view
    objectName: "detailsCompanion"

    required property MacAlbumTrackDetailsCompanionModel model

    implicitWidth: 390
    implicitHeight: 620
    contentHeight: column.implicitHeight + 36
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AsNeeded
        Accessible.name: "Details scroll bar"
    }

    Component.onCompleted: model.start()

    Column {
        id: column
        x: 18
        y: 18
        width: view.width - 36
        spacing: 18

        DetailSection {
            objectName: "detailsCompanion.track"
            width: parent.width
            title: "Track"
            DetailRowList {
                objectName: "detailsCompanion.trackRows"
                width: parent.width
                rows: view.model.trackRows
            }
        }

        DetailSection {
            objectName: "detailsCompanion.credits"
            width: parent.width
            title: "Credits"
            visible: view.model.creditsState !== MacAlbumTrackDetailsCompanionModel.Hidden

            DetailRowList {
                objectName: "detailsCompanion.creditRows"
                width: parent.width
                visible: view.model.creditsState === MacAlbumTrackDetailsCompanionModel.Stored
                rows: view.model.creditRows
            }
            DetailStatusLine {
                objectName: "detailsCompanion.enriching"
                width: parent.width
                visible: view.model.creditsState === MacAlbumTrackDetailsCompanionModel.Enriching
                busy: true
                text: "Looking up documented credits…"
            }
            Item {
                objectName: "detailsCompanion.failure"
                width: parent.width
                height: failure.implicitHeight + 28
                visible: view.model.creditsState === MacAlbumTrackDetailsCompanionModel.Failed
                Column {
                    id: failure
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 9
                    Text {
                        objectName: "detailsCompanion.error"
                        width: parent.width
                        text: view.model.enrichError
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font("body")
                        color: Theme.secondaryText
                    }
                    BorderedButton {
                        objectName: "detailsCompanion.retry"
                        visible: view.model.offersRetry
                        text: "Retry"
                        onClicked: view.model.enrich()
                    }
                }
            }
            DetailStatusLine {
                objectName: "detailsCompanion.offline"
                width: parent.width
                visible: view.model.creditsState === MacAlbumTrackDetailsCompanionModel.Offline
                symbol: "sparkles"
                text: "Turn on Online Features to request credits."
            }
            AbstractButton {
                objectName: "detailsCompanion.fillIn"
                width: parent.width
                height: fillInLine.implicitHeight
                visible: view.model.creditsState === MacAlbumTrackDetailsCompanionModel.Offer
                text: view.model.fillInCreditsText
                Accessible.name: text
                onClicked: view.model.enrich()
                contentItem: DetailStatusLine {
                    id: fillInLine
                    symbol: "sparkles"
                    text: view.model.fillInCreditsText
                }
                background: Rectangle {
                    color: "transparent"
                    border.color: Theme.accent
                    border.width: parent.activeFocus ? 1 : 0
                    radius: 15
                }
            }
        }

        DetailSection {
            objectName: "detailsCompanion.audio"
            width: parent.width
            title: "Audio"
            DetailRowList {
                objectName: "detailsCompanion.audioRows"
                width: parent.width
                visible: view.model.audioState === MacAlbumTrackDetailsCompanionModel.Format
                rows: view.model.audioRows
            }
            DetailStatusLine {
                objectName: "detailsCompanion.audioStatus"
                width: parent.width
                visible: view.model.audioState !== MacAlbumTrackDetailsCompanionModel.Format
                busy: view.model.audioState === MacAlbumTrackDetailsCompanionModel.Loading
                symbol: "waveform"
                text: view.model.audioState === MacAlbumTrackDetailsCompanionModel.Loading
                    ? "Reading the local file…" : "File details are unavailable."
            }
        }

        BorderedButton {
            objectName: "detailsCompanion.fullDetails"
            width: parent.width
            visible: view.model.offersFullTrackDetails
            symbol: "macwindow"
            text: "Open Full Track Details…"
            onClicked: view.model.openFullTrackDetails()
        }
        BorderedButton {
            objectName: "detailsCompanion.libraryInfo"
            width: parent.width
            visible: view.model.offersLibraryInfo
            symbol: "pencil.and.list.clipboard"
            text: "Edit Library Info…"
            onClicked: view.model.editLibraryInfo()
        }
    }
}
