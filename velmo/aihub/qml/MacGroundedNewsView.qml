import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.AIHub

// The Artist News screen: the briefing (inside the AI gate: the header row,
// the cards, the status and the search) or, while one is selected, a story
// in full. Every rule and text is the model's.
Item {
    id: screen
    objectName: "artistNews"

    required property MacGroundedNewsViewModel model
    property var back: null

    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()

    Loader {
        anchors.fill: parent
        sourceComponent: screen.model.storyShown ? story : list
    }

    Component {
        id: story
        MacArtistNewsStoryView {
            model: screen.model
        }
    }

    Component {
        id: list
        HubScreenFrame {
            title: screen.model.headerTitle
            subtitle: screen.model.headerSubtitle
            back: screen.back
            spacing: 24
            topPadding: 28
            bottomPadding: 48
            maximumWidth: 1120

            MacAIGate {
                objectName: "artistNews.gate"
                model: screen.model.gate
                content: Column {
                    spacing: 24

                    Item {
                        width: parent.width
                        height: Math.max(heading.implicitHeight, refresh.implicitHeight)
                        Column {
                            id: heading
                            anchors.bottom: parent.bottom
                            width: parent.width - refresh.width - 20
                            spacing: 5
                            Text {
                                width: parent.width
                                text: "Your briefing"
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: 34
                                font.weight: Font.Bold
                                color: Theme.primaryText
                            }
                            Text {
                                width: parent.width
                                text: screen.model.headerSubtitle
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.font("title3").pixelSize
                                color: Theme.secondaryText
                            }
                        }
                        BorderedButton {
                            id: refresh
                            objectName: "artistNews.refresh"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            width: Math.max(100, implicitWidth)
                            symbol: "arrow.clockwise"
                            text: screen.model.refreshTitle
                            enabled: screen.model.refreshEnabled
                            onClicked: screen.model.refresh()
                        }
                    }

                    Column {
                        objectName: "artistNews.stories"
                        visible: screen.model.stories.count > 0
                        width: parent.width
                        spacing: 20

                        Repeater {
                            model: screen.model.stories
                            delegate: Loader {
                                id: lead
                                required property int index
                                required property var model
                                active: index === 0
                                visible: active
                                width: parent.width
                                height: item ? item.implicitHeight : 0
                                sourceComponent: MacArtistNewsCard {
                                    objectName: "artistNews.card.0"
                                    artworkSource: screen.model.artwork
                                    style: lead.model.style
                                    news: lead.model.news
                                    artistCaps: lead.model.artistCaps
                                    headline: lead.model.headline
                                    summary: lead.model.summary
                                    bylineSource: lead.model.bylineSource
                                    bylineAge: lead.model.bylineAge
                                    accessibleName: lead.model.accessibleName
                                    hint: screen.model.cardHint
                                    onClicked: screen.model.openStory(0)
                                }
                            }
                        }
                        Grid {
                            id: grid
                            visible: screen.model.stories.count > 1
                            width: parent.width
                            columns: 2
                            columnSpacing: 20
                            rowSpacing: 20
                            readonly property real cellWidth: (width - columnSpacing) / 2

                            Repeater {
                                model: screen.model.stories
                                delegate: Loader {
                                    id: cell
                                    required property int index
                                    required property var model
                                    active: index > 0
                                    visible: active
                                    width: active ? grid.cellWidth : 0
                                    height: item ? item.implicitHeight : 0
                                    sourceComponent: MacArtistNewsCard {
                                        objectName: "artistNews.card." + cell.index
                                        width: grid.cellWidth
                                        artworkSource: screen.model.artwork
                                        style: cell.model.style
                                        news: cell.model.news
                                        artistCaps: cell.model.artistCaps
                                        headline: cell.model.headline
                                        summary: cell.model.summary
                                        bylineSource: cell.model.bylineSource
                                        bylineAge: cell.model.bylineAge
                                        accessibleName: cell.model.accessibleName
                                        hint: screen.model.cardHint
                                        onClicked: screen.model.openStory(cell.index)
                                    }
                                }
                            }
                        }
                    }

                    Item {
                        objectName: "artistNews.status"
                        visible: screen.model.statusKind !== ""
                        width: parent.width
                        height: visible ? statusLoader.height : 0
                        Loader {
                            id: statusLoader
                            width: parent.width
                            sourceComponent: {
                                switch (screen.model.statusKind) {
                                case "fetching": return fetching
                                case "empty": return empty
                                case "warning": return warning
                                case "refreshing": return refreshing
                                }
                                return null
                            }
                        }
                    }

                    Column {
                        objectName: "artistNews.search"
                        width: parent.width
                        spacing: 12
                        topPadding: 8

                        Text {
                            text: "Search for other artist news"
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("title2").pixelSize
                            font.weight: Font.Bold
                            color: Theme.primaryText
                        }
                        Text {
                            width: parent.width
                            text: "Look up a fresh, sourced briefing for any artist beyond your automatic library briefing."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("body").pixelSize
                            color: Theme.secondaryText
                        }
                        GlassPanel {
                            width: parent.width
                            height: searchRow.implicitHeight + 28
                            cornerRadius: 16
                            interactive: true
                            surfaceOpacity: 1
                            moreTransparent: true
                            Row {
                                id: searchRow
                                x: 14
                                y: 14
                                width: parent.width - 28
                                spacing: 10
                                FieldBox {
                                    id: field
                                    objectName: "artistNews.query"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - searchButton.width - parent.spacing
                                    placeholderText: "Artist name"
                                    Accessible.name: "Artist name"
                                    text: screen.model.artistQuery
                                    onTextEdited: screen.model.artistQuery = text
                                    onAccepted: screen.model.search()
                                }
                                AccentButton {
                                    id: searchButton
                                    objectName: "artistNews.searchButton"
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: "magnifyingglass"
                                    text: "Search"
                                    enabled: screen.model.searchEnabled
                                    onClicked: screen.model.search()
                                }
                            }
                        }
                        Text {
                            visible: screen.model.searchResult.count > 0
                            text: "Search result"
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("caption").pixelSize
                            font.weight: Font.Bold
                            color: Theme.secondaryText
                        }
                        Repeater {
                            model: screen.model.searchResult
                            delegate: MacArtistNewsCard {
                                objectName: "artistNews.searchResult"
                                width: parent.width
                                artworkSource: screen.model.artwork
                                hint: screen.model.cardHint
                                onClicked: screen.model.openSearchResult()
                            }
                        }
                        Text {
                            objectName: "artistNews.searchStatus"
                            visible: screen.model.searchResult.count === 0 && screen.model.searchStatus !== ""
                            width: parent.width
                            text: screen.model.searchStatus
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("callout").pixelSize
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }
    }

    Component {
        id: fetching
        Item {
            objectName: "artistNews.fetching"
            implicitHeight: 280
            height: 280
            Column {
                anchors.centerIn: parent
                spacing: 10
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: true
                    width: 28
                    height: 28
                }
                Text {
                    objectName: "artistNews.statusText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: screen.model.statusText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    color: Theme.secondaryText
                }
            }
        }
    }

    Component {
        id: empty
        Item {
            objectName: "artistNews.empty"
            height: Math.max(280, emptyColumn.implicitHeight)
            Column {
                id: emptyColumn
                anchors.centerIn: parent
                width: parent.width
                spacing: 12
                ContentUnavailable {
                    objectName: "artistNews.unavailable"
                    width: parent.width
                    symbol: "newspaper"
                    title: screen.model.emptyTitle
                    message: screen.model.statusText
                }
                Text {
                    objectName: "artistNews.connectionHint"
                    visible: screen.model.connectionHintShown
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(440, parent.width)
                    text: screen.model.connectionHint
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    color: Theme.secondaryText
                }
            }
        }
    }

    Component {
        id: warning
        Row {
            objectName: "artistNews.warning"
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle"
                size: 14
                color: Theme.secondaryText
            }
            Text {
                objectName: "artistNews.statusText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, (parent && parent.parent ? parent.parent.width : 0) - 20)
                text: screen.model.statusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.font("callout").pixelSize
                color: Theme.secondaryText
            }
        }
    }

    Component {
        id: refreshing
        Item {
            objectName: "artistNews.refreshing"
            implicitHeight: refreshingRow.implicitHeight
            height: implicitHeight
            Row {
                id: refreshingRow
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    running: true
                    width: 20
                    height: 20
                }
                Text {
                    objectName: "artistNews.statusText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.model.statusText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    color: Theme.secondaryText
                }
            }
        }
    }
}
