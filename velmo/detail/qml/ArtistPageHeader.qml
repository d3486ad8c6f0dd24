import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// The artist page's first rows: the back button, then the header card with
// the backdrop made from the notes photo, the artist's photo, the kind
// label, the name, the counts and the actions.
Column {
    id: header

    required property MacArtistDetailModel artistPage

    spacing: 28
    bottomPadding: 28

    // Over the backdrop's dark gradient the texts turn light, in both appearances.
    readonly property bool overBackdrop: header.artistPage.backdrop !== null
    readonly property color nameColor: overBackdrop ? "white" : Theme.primaryText
    readonly property color countsColor: overBackdrop ? Qt.rgba(1, 1, 1, 0.72) : Theme.secondaryText

    Button {
        id: back
        objectName: "artistPage.back"
        flat: true
        padding: 4
        leftPadding: 2
        text: header.artistPage.backLabel
        Accessible.name: text
        contentItem: Row {
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.left"
                size: 15
                color: Theme.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: back.text
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("body").pixelSize
                color: Theme.accent
            }
        }
        background: Rectangle {
            radius: 6
            color: "transparent"
            border.width: back.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
        onClicked: header.artistPage.goBack()
    }

    GlassPanel {
        objectName: "artistPage.card"
        width: header.width
        height: 480
        cornerRadius: 24
        surfaceOpacity: 0.74
        moreTransparent: true

        Item {
            id: clipped
            anchors.fill: parent
            clip: true

            Loader {
                objectName: "artistPage.backdrop"
                anchors.fill: parent
                active: header.artistPage.backdrop !== null
                sourceComponent: Item {
                    SmartArtistBackdrop {
                        anchors.fill: parent
                        model: header.artistPage.backdrop
                        opacity: 0.36
                    }
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.1) }
                            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.7) }
                        }
                    }
                }
            }
        }

        Row {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 24
            spacing: 30

            ArtistArtwork {
                objectName: "artistPage.artwork"
                anchors.bottom: parent.bottom
                width: 220
                height: 220
                model: header.artistPage.artwork
            }

            Column {
                anchors.bottom: parent.bottom
                width: header.width - 48 - 220 - 30
                spacing: 12

                Text {
                    text: "ARTIST"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    font.weight: Font.Bold
                    color: Theme.accent
                }
                Text {
                    objectName: "artistPage.name"
                    width: parent.width
                    text: header.artistPage.name
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 40
                    font.weight: Font.Bold
                    color: header.nameColor
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "artistPage.counts"
                    text: header.artistPage.countsLine
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title3").pixelSize
                    color: header.countsColor
                }
                Row {
                    spacing: 10
                    AccentButton {
                        objectName: "artistPage.play"
                        text: "Play"
                        symbol: "play.fill"
                        size: 15
                        onClicked: header.artistPage.play()
                    }
                    BorderedButton {
                        objectName: "artistPage.shuffle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Shuffle"
                        symbol: "shuffle"
                        size: 15
                        onClicked: header.artistPage.shuffle()
                    }
                    BorderedButton {
                        id: more
                        objectName: "artistPage.more"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: header.artistPage.showsMore
                        text: "More"
                        symbol: "ellipsis"
                        size: 15
                        onClicked: moreMenu.popup(more, 0, more.height)
                    }
                    BorderedButton {
                        objectName: "artistPage.send"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Send"
                        symbol: "iphone.and.arrow.forward"
                        size: 15
                        onClicked: header.artistPage.sendAll()
                    }
                }
            }
        }
    }

    Menu {
        id: moreMenu
        objectName: "artistPage.moreMenu"
        MenuItem {
            text: header.artistPage.moreLinkText
            enabled: header.artistPage.moreLinkEnabled
            icon.name: ""
            onTriggered: header.artistPage.openAppleMusicLink()
        }
    }
}
