import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// The artist page's notes block: one panel whose content follows the
// notes state (loading, a message with its control, or the biography).
Item {
    id: block

    required property MacArtistDetailModel artistPage

    implicitHeight: panel.height + 28

    GlassPanel {
        id: panel
        objectName: "artistPage.notes"
        width: block.width
        height: content.implicitHeight + 36
        cornerRadius: 18
        surfaceOpacity: block.artistPage.notesSurfaceOpacity
        moreTransparent: true

        Item {
            id: content
            x: 18
            y: 18
            width: panel.width - 36
            implicitHeight: block.artistPage.notesLayout === "available" ? available.implicitHeight
                                                                    : message.implicitHeight

            Row {
                id: message
                visible: block.artistPage.notesLayout !== "available"
                width: parent.width
                spacing: 12

                BusyIndicator {
                    visible: block.artistPage.notesLayout === "loading"
                    running: visible
                    width: 24
                    height: 24
                    anchors.verticalCenter: parent.verticalCenter
                }
                Item {
                    visible: block.artistPage.notesLayout === "message"
                    width: 24
                    height: symbol.height
                    Icon {
                        id: symbol
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: block.artistPage.notesSymbol !== "" ? block.artistPage.notesSymbol : "text.book.closed"
                        size: Theme.font("title3").pixelSize
                        color: Theme.accent
                    }
                }
                Column {
                    id: texts
                    width: message.width - 36 - (control.visible ? control.width + 12 : 0)
                    spacing: block.artistPage.notesLayout === "loading" ? 3 : 4
                    Text {
                        objectName: "artistPage.notesHeadline"
                        width: parent.width
                        text: block.artistPage.notesHeadline
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("headline").pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.primaryText
                    }
                    Text {
                        objectName: "artistPage.notesDetail"
                        width: parent.width
                        text: block.artistPage.notesDetail
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("subheadline").pixelSize
                        color: Theme.secondaryText
                    }
                }
                BorderedButton {
                    id: control
                    objectName: "artistPage.notesControl"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: block.artistPage.notesControl !== ""
                    text: block.artistPage.notesControl
                    onClicked: block.artistPage.pressNotesControl()
                }
            }

            Column {
                id: available
                visible: block.artistPage.notesLayout === "available"
                width: parent.width
                spacing: 10
                Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "text.book.closed"
                        size: Theme.font("headline").pixelSize
                        color: Theme.accent
                    }
                    Text {
                        text: "About"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("headline").pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.accent
                    }
                }
                Text {
                    objectName: "artistPage.biography"
                    visible: block.artistPage.notesBiography !== ""
                    width: parent.width
                    text: block.artistPage.notesBiography
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    color: Theme.primaryText
                }
                Text {
                    visible: block.artistPage.notesBiography !== ""
                    text: block.artistPage.fromWikipediaText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    color: Theme.tertiaryText
                }
                Text {
                    objectName: "artistPage.photoOnly"
                    visible: block.artistPage.notesBiography === ""
                    width: parent.width
                    text: block.artistPage.notesPhotoOnlyText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    color: Theme.secondaryText
                }
            }
        }
    }
}
