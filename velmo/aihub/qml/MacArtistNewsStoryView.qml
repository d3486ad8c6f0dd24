import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.AIHub

// One story in full: its picture across the page, the artist, headline and
// byline, the summary, the sources as links, the related searches as chips
// and the note that the summary is machine-written. Back shows the list.
HubScreenFrame {
    id: page
    objectName: "artistNews.story"

    required property MacGroundedNewsViewModel model
    readonly property var story: model.story

    title: story.artist !== undefined ? story.artist : ""
    subtitle: "Artist News"
    back: function () { page.model.closeStory() }
    spacing: 0
    topPadding: 0
    bottomPadding: 0
    leadingPadding: 0
    trailingPadding: 0
    maximumWidth: 1e6

    MacArtistNewsArtworkView {
        objectName: "artistNews.story.picture"
        width: parent.width
        height: 390
        clip: true
        source: page.model.artwork
        news: page.story.news
    }

    Item {
        width: parent.width
        height: content.implicitHeight + 56

        Column {
            id: content
            readonly property real frameWidth: Math.min(parent.width, 920 + 60)
            x: (parent.width - frameWidth) / 2 + 30
            y: 28
            width: frameWidth - 60
            spacing: 22

            Column {
                width: parent.width
                spacing: 10
                Text {
                    width: parent.width
                    text: page.story.artistCaps
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    font.weight: Font.Bold
                    color: Theme.accent
                }
                Text {
                    objectName: "artistNews.story.headline"
                    width: parent.width
                    text: page.story.headline
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 38
                    font.weight: Font.Bold
                    color: Theme.primaryText
                }
                MacArtistNewsByline {
                    objectName: "artistNews.story.byline"
                    width: parent.width
                    source: page.story.bylineSource
                    age: page.story.bylineAge
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.tertiaryText
                opacity: 0.45
            }

            Text {
                objectName: "artistNews.story.summary"
                width: parent.width
                text: page.story.summary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.ceil(font.pixelSize * 1.25) + 5
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("title3").pixelSize
                color: Theme.primaryText
            }

            Column {
                objectName: "artistNews.story.sources"
                visible: page.model.storySources.count > 0
                width: parent.width
                spacing: 8
                SectionHeader { text: "SOURCES" }
                Repeater {
                    model: page.model.storySources
                    delegate: AbstractButton {
                        id: source
                        required property int index
                        required property string label
                        required property string host
                        objectName: "artistNews.story.source." + index
                        width: parent.width
                        implicitHeight: sourceRow.implicitHeight + 16
                        padding: 0
                        Accessible.role: Accessible.Link
                        Accessible.name: label + ", " + host
                        onClicked: page.model.openSource(index)
                        background: Rectangle {
                            color: "transparent"
                            radius: 8
                            border.width: source.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                        contentItem: Item {
                            Row {
                                id: sourceRow
                                y: 8
                                width: parent.width
                                spacing: 12
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 30
                                    height: 30
                                    radius: 15
                                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                    Icon {
                                        anchors.centerIn: parent
                                        name: "arrow.up.right"
                                        size: 12
                                        color: Theme.accent
                                    }
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 42
                                    spacing: 2
                                    Text {
                                        objectName: "artistNews.story.sourceLabel." + source.index
                                        width: parent.width
                                        text: source.label
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        font: Theme.font("headline")
                                        color: Theme.primaryText
                                    }
                                    Text {
                                        objectName: "artistNews.story.sourceHost." + source.index
                                        width: parent.width
                                        text: source.host
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.font("caption").pixelSize
                                        color: Theme.secondaryText
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "artistNews.story.related"
                visible: page.model.relatedSearches.count > 0
                width: parent.width
                spacing: 8
                SectionHeader { text: "RELATED SEARCHES" }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: page.model.relatedSearches
                        delegate: BorderedButton {
                            required property int index
                            required property string query
                            objectName: "artistNews.story.relatedSearch." + index
                            text: query
                            symbol: "magnifyingglass"
                            onClicked: page.model.openRelatedSearch(index)
                        }
                    }
                }
            }

            Row {
                spacing: 5
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sparkles"
                    size: 11
                    color: Theme.tertiaryText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "AI summary \u00b7 open a source to read the original"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    color: Theme.tertiaryText
                }
            }
        }
    }

    component SectionHeader: Text {
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.font("caption").pixelSize
        font.weight: Font.Bold
        color: Theme.secondaryText
    }
}
