import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Artists

// The Apple Music page of a library artist: a header with the way back, then
// the lookup's progress, its status, the choice of artist, or the chosen
// artist's page.
Item {
    id: page

    required property AppleMusicArtistShortcut model

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            BorderedButton {
                objectName: "artist.apple-music.return"
                text: page.model.returnTitle
                symbol: "chevron.left"
                onClicked: page.model.goBack()
            }
            Item { Layout.fillWidth: true }
            Text {
                text: "Apple Music"
                textFormat: Text.PlainText
                font: Theme.font("headline")
                color: Theme.primaryText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        BorderedButton {
            objectName: "artist.apple-music.change"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 8
            visible: page.model.showsChangeButton
            text: "Choose a different artist"
            onClicked: page.model.chooseDifferentArtist()
        }
        Loader {
            objectName: "artist.apple-music.content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: ({
                "artist": artistContent,
                "progress": progressContent,
                "status": statusContent,
                "choices": choicesContent
            })[page.model.content] ?? null
        }
    }

    Component {
        id: artistContent
        Loader {
            id: artistPage
            objectName: "artist.apple-music.page"
            function show() {
                if (page.model.page)
                    setSource(page.model.pageSource, { "model": page.model.page })
                else
                    source = ""
            }
            Component.onCompleted: show()
            Connections {
                target: page.model
                function onPageChanged() { artistPage.show() }
            }
        }
    }

    Component {
        id: progressContent
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 10
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: true
                    Accessible.name: page.model.progressText
                }
                Text {
                    objectName: "artist.apple-music.progress"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.model.progressText
                    textFormat: Text.PlainText
                    font: Theme.font("body")
                    color: Theme.secondaryText
                }
            }
        }
    }

    Component {
        id: statusContent
        Item {
            ColumnLayout {
                objectName: "artist.apple-music.status"
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 420)
                spacing: 8
                Accessible.role: Accessible.Grouping
                Accessible.name: page.model.artist

                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "music.mic"
                    size: 44
                    color: Theme.secondaryText
                }
                Text {
                    objectName: "artist.apple-music.status.title"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    text: page.model.artist
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: Theme.font("title2")
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "artist.apple-music.status.message"
                    Layout.fillWidth: true
                    text: page.model.message
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: Theme.font("body")
                    color: Theme.secondaryText
                }
                AccentButton {
                    objectName: "artist.apple-music.status.action"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    text: page.model.statusAction
                    onClicked: page.model.performStatusAction()
                }
            }
        }
    }

    Component {
        id: choicesContent
        ListView {
            id: choicesList
            objectName: "artist.apple-music.choices"
            clip: true
            spacing: 16
            topMargin: 16
            bottomMargin: 16
            leftMargin: 16
            rightMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            model: page.model.choices
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            header: Column {
                width: choicesList.width - 32
                spacing: 16
                bottomPadding: 16
                Text {
                    text: "Choose the artist"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title2").pixelSize
                    font.bold: true
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    text: "Choose the artist that matches your local music."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font("body")
                    color: Theme.secondaryText
                }
            }
            delegate: AbstractButton {
                id: row
                required property int index
                required property string artistId
                required property string name
                required property string secondLine
                required property string artwork

                objectName: "artist.apple-music.choice." + artistId
                width: choicesList.width - 32
                padding: 8
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.description: secondLine
                onClicked: page.model.choose(index)
                background: Rectangle {
                    radius: 10
                    color: row.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)) : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 12
                    AppleMusicArtistArtwork {
                        portraits: page.model.portraits
                        artistId: row.artistId
                        artwork: row.artwork
                        size: 54
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.font("headline")
                            color: Theme.primaryText
                        }
                        Text {
                            objectName: "artist.apple-music.choice.line"
                            Layout.fillWidth: true
                            text: row.secondLine
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.font("caption")
                            color: Theme.secondaryText
                        }
                    }
                    Icon {
                        name: "chevron.right"
                        size: 14
                        color: Theme.tertiaryText
                    }
                }
            }
        }
    }
}
