import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail

// The album page's header row: the back button and the inspector toggle,
// then the artwork beside the kind label, title, artist, info line and the
// actions.
Column {
    id: header

    required property MacAlbumDetailModel model

    signal albumMenuRequested()
    signal moreActionsRequested()

    topPadding: 20
    leftPadding: 26
    rightPadding: 26
    bottomPadding: 16
    spacing: 22

    readonly property real innerWidth: width - leftPadding - rightPadding

    Item {
        width: header.innerWidth
        height: Math.max(back.implicitHeight, toggle.implicitHeight)

        Button {
            id: back
            objectName: "albumPage.back"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            padding: 4
            leftPadding: 2
            text: header.model.backLabel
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
            onClicked: header.model.goBack()
        }

        BorderedButton {
            id: toggle
            objectName: "albumPage.inspectorToggle"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            symbol: "sidebar.trailing"
            size: 11
            help: header.model.inspectorToggleTooltip
            Accessible.name: header.model.inspectorToggleTitle
            onClicked: header.model.toggleCompanion()
        }
    }

    Row {
        width: header.innerWidth
        spacing: 22

        ArtworkView {
            objectName: "albumPage.artwork"
            anchors.bottom: parent.bottom
            width: 190
            height: 190
            artworkKey: header.model.artworkKey
            seed: header.model.albumKey
            monogramSource: header.model.title
            cornerRadius: 18

            MouseArea {
                objectName: "albumPage.artworkMouse"
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onPressed: header.albumMenuRequested()
            }
        }

        Column {
            anchors.bottom: parent.bottom
            width: header.innerWidth - 190 - 22
            spacing: 8

            Text {
                text: "ALBUM"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("caption").pixelSize
                font.weight: Font.Bold
                color: Theme.accent
            }
            Text {
                objectName: "albumPage.title"
                width: parent.width
                text: header.model.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 3
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("title").pixelSize
                font.weight: Font.Bold
                color: Theme.primaryText
            }
            Text {
                objectName: "albumPage.artist"
                width: parent.width
                text: header.model.artist
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("title3").pixelSize
                color: Theme.secondaryText
            }
            Text {
                objectName: "albumPage.info"
                width: parent.width
                text: header.model.infoLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("callout").pixelSize
                color: Theme.secondaryText
            }
            Item { width: 1; height: 6 }
            Row {
                spacing: 12
                AccentButton {
                    objectName: "albumPage.play"
                    text: "Play"
                    symbol: "play.fill"
                    onClicked: header.model.play()
                }
                BorderedButton {
                    objectName: "albumPage.shuffle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Shuffle"
                    symbol: "shuffle"
                    onClicked: header.model.shuffle()
                }
                BorderedButton {
                    id: more
                    objectName: "albumPage.moreActions"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "ellipsis"
                    help: "More album actions"
                    flat: true
                    onClicked: header.moreActionsRequested()
                }
            }
        }
    }
}
