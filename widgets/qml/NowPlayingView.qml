import QtQuick
import Velmo.Widgets

// The Now Playing layouts: the cover under the texts (small) or beside them
// (medium).
Item {
    id: view

    required property var display
    required property int revision

    function linkAt(x, y) {
        return view.display.link
    }

    Loader {
        anchors.fill: parent
        sourceComponent: view.display.layout === "medium" ? medium : small
    }

    Component {
        id: small
        Item {
            WidgetCover {
                anchors.fill: parent
                file: view.display.artworkFile ?? ""
                revision: view.revision
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.9) }
                }
            }
            Column {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 13 }
                spacing: 3
                WidgetHeaderRow {
                    symbol: view.display.statusSymbol
                    label: view.display.statusText
                }
                Text {
                    width: parent.width
                    text: view.display.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: view.display.artist
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
        }
    }
    Component {
        id: medium
        Item {
            WidgetCover {
                id: cover
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 118
                height: 118
                cornerRadius: 15
                strokeOpacity: 0.1
                file: view.display.artworkFile ?? ""
                revision: view.revision
            }
            Column {
                anchors { left: cover.right; leftMargin: 14; right: parent.right; rightMargin: 16; top: parent.top; topMargin: 16 }
                spacing: 6
                WidgetHeaderRow {
                    symbol: view.display.statusSymbol
                    label: view.display.statusText
                }
                Text {
                    width: parent.width
                    text: view.display.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: view.display.artist
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
            }
        }
    }
}
