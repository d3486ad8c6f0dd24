import QtQuick
import Velmo.Widgets

// The Shelf layouts: the empty state, or the hero with the album's texts in
// the family's arrangement.
Item {
    id: view

    required property var display
    required property int revision

    function linkAt(x, y) {
        return view.display.link
    }

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (view.display.layout) {
            case "empty": return empty
            case "medium": return medium
            case "large": return large
            default: return small
            }
        }
    }

    Component {
        id: empty
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 8
                WidgetSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: view.display.emptySymbol
                    size: 30
                    color: WidgetPalette.accent
                    opacity: 0.6
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: view.display.emptyText
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 13
                }
            }
        }
    }
    Component {
        id: small
        Item {
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 6
                ShelfHero {
                    anchors.horizontalCenter: parent.horizontalCenter
                    file: view.display.artworkFile ?? ""
                    coverSize: view.display.coverSize
                    revision: view.revision
                }
                Text {
                    x: 8
                    width: parent.width - 16
                    text: view.display.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
            }
        }
    }
    Component {
        id: medium
        Item {
            Row {
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 18
                ShelfHero {
                    id: hero
                    file: view.display.artworkFile ?? ""
                    coverSize: view.display.coverSize
                    revision: view.revision
                }
                Column {
                    width: parent.width - hero.width - 18
                    spacing: 6
                    WidgetHeaderRow {
                        symbol: view.display.headerSymbol
                        label: view.display.headerText
                    }
                    Text {
                        width: parent.width
                        text: view.display.title
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 17
                        font.bold: true
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: view.display.artist
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
    Component {
        id: large
        Item {
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 12
                WidgetHeaderRow {
                    anchors.horizontalCenter: parent.horizontalCenter
                    symbol: view.display.headerSymbol
                    label: view.display.headerText
                }
                ShelfHero {
                    anchors.horizontalCenter: parent.horizontalCenter
                    file: view.display.artworkFile ?? ""
                    coverSize: view.display.coverSize
                    revision: view.revision
                }
                Column {
                    x: 12
                    width: parent.width - 24
                    spacing: 3
                    Text {
                        width: parent.width
                        text: view.display.title
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        color: "white"
                        font.pixelSize: 18
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: view.display.artist
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
