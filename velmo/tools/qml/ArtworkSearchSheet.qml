import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.Browse
import Velmo.Tools

// "Find Album Artwork": the header with "Cancel", the search bar on glass,
// the spinner, "No covers found" or the grid of covers, and the message
// line, over the album's backdrop. Escape cancels.
Control {
    id: sheet
    objectName: "artworkSearch"

    required property ArtworkSearchSheetModel model

    implicitWidth: 760
    implicitHeight: 620
    padding: 0
    Accessible.role: Accessible.Dialog
    Accessible.name: "Find Album Artwork"
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.windowText: Theme.primaryText
    palette.text: Theme.primaryText
    palette.buttonText: Theme.primaryText
    palette.button: Theme.controlButton
    palette.window: Theme.controlWindow
    palette.base: Theme.controlBase
    palette.light: Theme.dark ? Theme.controlBase : "white"

    background: Item {
        clip: true
        AlbumBackdrop {
            anchors.fill: parent
            artworkKey: sheet.model.artworkKey
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.model.cancel()
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 22
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: "Find Album Artwork"
                    font: Qt.font({ family: Theme.font("title2").family,
                                    pixelSize: Theme.font("title2").pixelSize, weight: Font.Bold })
                    color: Theme.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "artworkSearch.subtitle"
                    Layout.fillWidth: true
                    text: sheet.model.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font("body")
                    color: Theme.secondaryText
                }
            }
            BorderedButton {
                objectName: "artworkSearch.cancel"
                text: "Cancel"
                Accessible.name: text
                onClicked: sheet.model.cancel()
            }
        }

        GlassPanel {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.bottomMargin: 16
            Layout.preferredHeight: 48
            cornerRadius: 24
            interactive: false
            surfaceOpacity: 0.72
            moreTransparent: true
            frosted: false

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 10

                Icon {
                    name: "magnifyingglass"
                    size: 16
                    color: Theme.secondaryText
                }
                TextField {
                    id: field
                    objectName: "artworkSearch.query"
                    Layout.fillWidth: true
                    focus: true
                    placeholderText: "Artist and album"
                    Accessible.name: "Artist and album"
                    text: sheet.model.query
                    font: Theme.font("body")
                    color: Theme.primaryText
                    background: null
                    onTextEdited: sheet.model.query = text
                    onAccepted: sheet.model.search()
                }
                AbstractButton {
                    objectName: "artworkSearch.clear"
                    visible: sheet.model.showsClear
                    implicitWidth: 22
                    implicitHeight: 22
                    focusPolicy: Qt.TabFocus
                    Accessible.name: "Clear"
                    contentItem: Icon {
                        name: "xmark.circle.fill"
                        size: 16
                        color: Theme.secondaryText
                    }
                    onClicked: sheet.model.clear()
                }
                AccentButton {
                    objectName: "artworkSearch.search"
                    text: "Search"
                    enabled: sheet.model.searchEnabled
                    onClicked: sheet.model.search()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "artworkSearch.spinner"
                anchors.centerIn: parent
                visible: sheet.model.area === "spinner"
                spacing: 12
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    Accessible.name: "Searching"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: sheet.model.searchingText
                    font: Theme.font("body")
                    color: Theme.secondaryText
                }
            }

            ContentUnavailable {
                objectName: "artworkSearch.empty"
                anchors.fill: parent
                visible: sheet.model.area === "empty"
                symbol: "photo.badge.magnifyingglass"
                title: sheet.model.noCoversTitle
                message: sheet.model.noCoversDescription
            }

            Flickable {
                id: scroll
                objectName: "artworkSearch.grid"
                readonly property real availableWidth: width
                anchors.fill: parent
                visible: sheet.model.area === "grid"
                clip: true
                contentWidth: width
                contentHeight: grid.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: scroll.contentHeight > scroll.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    Accessible.name: "Covers scroll bar"
                }

                Grid {
                    id: grid
                    readonly property int columnCount: sheet.model.columnCount(scroll.availableWidth - 44)
                    readonly property real cellWidth: sheet.model.cellWidth(scroll.availableWidth - 44)
                    padding: 22
                    columns: columnCount
                    columnSpacing: 18
                    rowSpacing: 20

                    Repeater {
                        model: sheet.model.results

                        AbstractButton {
                            id: cell
                            required property int index
                            required property string candidateID
                            required property string thumbnail
                            required property string title
                            required property string artist
                            required property string accessibleName
                            readonly property bool veiled: sheet.model.applyingID === candidateID

                            objectName: "artworkSearch.result." + index
                            width: grid.cellWidth
                            enabled: !sheet.model.applying
                            focusPolicy: Qt.TabFocus
                            Accessible.name: accessibleName
                            onClicked: sheet.model.choose(index)

                            contentItem: Column {
                                spacing: 7

                                Item {
                                    width: cell.width
                                    height: cell.width
                                    layer.enabled: true
                                    layer.effect: OpacityMask {
                                        maskSource: Rectangle {
                                            width: cell.width
                                            height: cell.width
                                            radius: 14
                                        }
                                    }

                                    Rectangle {
                                        anchors.fill: parent
                                        color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g,
                                                       Theme.primaryText.b, 0.08)
                                    }
                                    Image {
                                        objectName: "artworkSearch.thumbnail." + cell.index
                                        anchors.fill: parent
                                        asynchronous: true
                                        fillMode: Image.PreserveAspectCrop
                                        source: cell.thumbnail
                                        sourceSize: Qt.size(Math.ceil(cell.width), Math.ceil(cell.width))
                                        visible: status === Image.Ready
                                    }
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 14
                                        color: "transparent"
                                        border.width: 1
                                        border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g,
                                                              Theme.primaryText.b, 0.14)
                                    }
                                    Rectangle {
                                        anchors.fill: parent
                                        visible: cell.veiled
                                        color: Qt.rgba(0, 0, 0, 0.45)
                                        BusyIndicator {
                                            anchors.centerIn: parent
                                            running: cell.veiled
                                            palette.dark: "white"
                                            Accessible.name: "Downloading"
                                        }
                                    }
                                }
                                Text {
                                    width: cell.width
                                    text: cell.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: Qt.font({ family: Theme.font("callout").family,
                                                    pixelSize: Theme.font("callout").pixelSize,
                                                    weight: Font.DemiBold })
                                    color: Theme.primaryText
                                }
                                Text {
                                    width: cell.width
                                    text: cell.artist
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: Theme.font("caption")
                                    color: Theme.secondaryText
                                }
                            }
                        }
                    }
                }
            }
        }

        Text {
            objectName: "artworkSearch.message"
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.bottomMargin: 14
            visible: sheet.model.message !== ""
            text: sheet.model.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("caption")
            color: Theme.secondaryText
        }
    }
}
