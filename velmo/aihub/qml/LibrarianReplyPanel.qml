import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.AIHub

// The librarian's latest reply: the answer, the albums that hold its songs,
// the songs to play or save, the follow-up questions and what was shared.
GlassPanel {
    id: panel
    objectName: "aiLibrarian.reply"

    required property MacAILibrarianViewModel model

    cornerRadius: 22
    surfaceOpacity: 1
    moreTransparent: true
    implicitHeight: content.implicitHeight + 40

    Column {
        id: content
        x: 20
        y: 20
        width: panel.width - 40
        spacing: 14

        Row {
            spacing: 5
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "sparkles"
                size: Theme.font("caption").pixelSize + 2
                color: Theme.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "FROM YOUR LIBRARY"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("caption").pixelSize
                font.weight: Font.Bold
                color: Theme.accent
            }
        }
        Text {
            objectName: "aiLibrarian.answer"
            width: parent.width
            text: panel.model.answer
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("title3")
            color: Theme.primaryText
        }

        Column {
            objectName: "aiLibrarian.albums"
            visible: panel.model.albums.count > 0
            width: parent.width
            spacing: 10
            Text {
                text: "Albums"
                textFormat: Text.PlainText
                font: Theme.font("headline")
                color: Theme.primaryText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                model: panel.model.albums
                delegate: LibrarianAlbumCard {
                    width: parent.width
                    model: panel.model
                }
            }
        }

        Column {
            objectName: "aiLibrarian.songs"
            visible: panel.model.songs.count > 0
            width: parent.width
            spacing: 14
            Row {
                spacing: 10
                AccentButton {
                    objectName: "aiLibrarian.playSongs"
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.model.playSongsTitle
                    onClicked: panel.model.playSongs()
                }
                BorderedButton {
                    objectName: "aiLibrarian.saveSelection"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Save Selection"
                    onClicked: panel.model.saveSelection()
                }
            }
            Column {
                width: parent.width
                spacing: 7
                Repeater {
                    model: panel.model.songs
                    delegate: Text {
                        required property int index
                        required property string line
                        objectName: "aiLibrarian.song." + index
                        width: parent.width
                        text: line
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font("callout")
                        color: Theme.primaryText
                    }
                }
            }
        }

        Repeater {
            model: panel.model.followUps
            delegate: AbstractButton {
                id: link
                required property int index
                required property string followUp

                objectName: "aiLibrarian.followUp." + index
                text: followUp
                width: Math.min(implicitWidth, content.width)
                padding: 0
                topPadding: 2
                bottomPadding: 2
                // While a question is answered a follow-up starts nothing.
                enabled: !panel.model.working
                Accessible.role: Accessible.Link
                Accessible.name: text
                onClicked: panel.model.askFollowUp(text)
                contentItem: Text {
                    text: link.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    font.underline: link.hovered || link.visualFocus
                    color: Theme.accent
                    opacity: link.enabled ? 1 : 0.5
                }
            }
        }

        Text {
            objectName: "aiLibrarian.summary"
            width: parent.width
            text: panel.model.sharedDataSummary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("caption")
            color: Theme.tertiaryText
        }
    }
}
