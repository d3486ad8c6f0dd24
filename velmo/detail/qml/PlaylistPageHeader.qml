import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.Detail
import Velmo.ArtworkMotion

// The playlist page's header on its glass panel: the artwork with the
// playlist's badge, then the kind, name, subtitle, summary and the actions.
GlassPanel {
    id: header

    required property MacPlaylistDetailModel model

    signal actionsMenuRequested()

    readonly property real inset: 24
    readonly property real artworkSide: 270

    cornerRadius: 24
    surfaceOpacity: 0.74
    moreTransparent: true
    height: Math.max(artworkSide, texts.implicitHeight) + 2 * inset

    ArtworkView {
        id: artwork
        objectName: "playlistPage.artwork"
        x: header.inset
        y: header.height - header.inset - height
        width: header.artworkSide
        height: header.artworkSide
        artworkKey: header.model.artworkKey
        seed: header.model.seed
        monogramSource: header.model.name
        cornerRadius: 24

        GlassPanel {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            width: badge.implicitWidth + 26
            height: badge.implicitHeight + 26
            cornerRadius: 17
            surfaceOpacity: 1
            moreTransparent: true
            Accessible.ignored: true
            Icon {
                id: badge
                objectName: "playlistPage.badge"
                x: 13
                y: 13
                name: header.model.symbolName
                size: Theme.font("title2").pixelSize
            }
        }
    }

    Column {
        id: texts
        x: artwork.x + artwork.width + 30
        y: header.height - header.inset - height
        width: header.width - x - header.inset
        spacing: 12

        Text {
            objectName: "playlistPage.kind"
            text: header.model.kindLabel
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            font.weight: Font.Bold
            color: Theme.accent
        }
        Text {
            objectName: "playlistPage.name"
            width: parent.width
            text: header.model.name
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            font.family: Theme.fontFamily
            font.pixelSize: 40
            font.weight: Font.Bold
            color: Theme.primaryText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "playlistPage.subtitle"
            visible: header.model.showsSubtitle
            width: parent.width
            text: header.model.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title3").pixelSize
            color: Theme.secondaryText
        }
        Text {
            objectName: "playlistPage.summary"
            width: parent.width
            text: header.model.summary
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("body").pixelSize
            color: Theme.secondaryText
        }
        Row {
            spacing: 10
            AccentButton {
                objectName: "playlistPage.play"
                anchors.verticalCenter: parent.verticalCenter
                text: "Play"
                symbol: "play.fill"
                size: 15
                enabled: header.model.hasTracks
                onClicked: header.model.play()
            }
            BorderedButton {
                objectName: "playlistPage.shuffle"
                anchors.verticalCenter: parent.verticalCenter
                text: "Shuffle"
                symbol: "shuffle"
                size: 15
                enabled: header.model.hasTracks
                onClicked: header.model.shuffle()
            }
            BorderedButton {
                objectName: "playlistPage.send"
                anchors.verticalCenter: parent.verticalCenter
                text: "Send"
                symbol: "iphone.and.arrow.forward"
                size: 15
                enabled: header.model.hasTracks
                onClicked: header.model.send()
            }
            GenerateCoverButton {
                objectName: "playlistPage.cover"
                anchors.verticalCenter: parent.verticalCenter
                visible: header.model.showsCoverButton
                sheet: header.model.coverSheet
                text: header.model.coverButtonTitle
                bordered: true
                onActivated: header.model.generateCover()
            }
            BorderedButton {
                objectName: "playlistPage.actions"
                anchors.verticalCenter: parent.verticalCenter
                visible: header.model.isUserPlaylist
                symbol: "ellipsis"
                size: 15
                flat: true
                help: "Playlist actions"
                onClicked: header.actionsMenuRequested()
            }
        }
    }
}
