import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.AIHub

// One news item as a card that opens its story: "lead" with the headline
// over a tall picture, "standard" as a panel with the picture above the
// text, "row" as a panel with a square picture beside it. The whole
// rectangle is the button.
AbstractButton {
    id: card

    required property MacArtistNewsArtworkSource artworkSource
    required property string style
    required property var news
    required property string artistCaps
    required property string headline
    required property string summary
    required property string bylineSource
    required property string bylineAge
    required property string accessibleName
    property string hint

    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.name: accessibleName
    Accessible.description: hint
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    background: Rectangle {
        color: "transparent"
        radius: 22
        border.width: card.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: Loader {
        id: loader
        sourceComponent: card.style === "lead" ? lead : card.style === "row" ? row : standard
    }

    Component {
        id: lead
        Item {
            implicitHeight: 360 + 50
            Item {
                id: picture
                width: parent.width
                height: 360
                MacArtistNewsArtworkView {
                    anchors.fill: parent
                    source: card.artworkSource
                    news: card.news
                    cornerRadius: 22
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.3) }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.92) }
                    }
                }
                Column {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 26
                    spacing: 10
                    Row {
                        spacing: 5
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "sparkles"
                            size: 11
                            color: Theme.accent
                        }
                        Text {
                            objectName: "newsCard.leadLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "LEAD STORY"
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("caption").pixelSize
                            font.weight: Font.Bold
                            color: Theme.accent
                        }
                    }
                    Text {
                        width: parent.width
                        text: card.headline
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 34
                        font.weight: Font.Bold
                        color: "white"
                    }
                    MacArtistNewsByline {
                        width: parent.width
                        source: card.bylineSource
                        age: card.bylineAge
                        light: true
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.14)
                }
            }
            Text {
                y: picture.height + 12
                width: parent.width
                text: card.summary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("callout").pixelSize
                color: Theme.secondaryText
            }
        }
    }

    Component {
        id: standard
        GlassPanel {
            implicitHeight: stack.implicitHeight + 28
            cornerRadius: 22
            surfaceOpacity: 0.72
            moreTransparent: true
            Column {
                id: stack
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 14
                MacArtistNewsArtworkView {
                    width: parent.width
                    height: 174
                    source: card.artworkSource
                    news: card.news
                    cornerRadius: 18
                }
                TextStack {
                    width: parent.width
                    summaryLines: 3
                }
            }
        }
    }

    Component {
        id: row
        GlassPanel {
            implicitHeight: Math.max(120, text.implicitHeight) + 32
            cornerRadius: 22
            surfaceOpacity: 0.72
            moreTransparent: true
            MacArtistNewsArtworkView {
                x: 16
                y: 16
                width: 120
                height: 120
                source: card.artworkSource
                news: card.news
                cornerRadius: 16
            }
            TextStack {
                id: text
                x: 16 + 120 + 14
                y: 16
                width: parent.width - x - 16
                summaryLines: 2
            }
        }
    }

    component TextStack: Column {
        property int summaryLines: 3
        spacing: 7
        Text {
            objectName: "newsCard.artist"
            width: parent.width
            text: card.artistCaps
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            font.weight: Font.Bold
            color: Theme.accent
        }
        Text {
            width: parent.width
            text: card.headline
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("title3").pixelSize
            font.weight: Font.Bold
            color: Theme.primaryText
        }
        Text {
            width: parent.width
            text: card.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: parent.summaryLines
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("callout").pixelSize
            color: Theme.secondaryText
        }
        MacArtistNewsByline {
            width: parent.width
            source: card.bylineSource
            age: card.bylineAge
        }
    }
}
