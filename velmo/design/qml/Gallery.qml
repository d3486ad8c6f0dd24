import QtQuick
import QtQuick.Controls
import Velmo.Design

// The design system on one page: glass panels with their parameters, the
// vinyl field, accents, text styles and every symbol.
VinylBackdrop {
    id: page
    objectName: "gallery"

    required property GalleryModel model

    implicitWidth: 1180
    implicitHeight: 760

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 80
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            Accessible.name: "Scroll the gallery"
        }

        Column {
            id: column
            x: 40
            y: 40
            width: scroller.width - 80
            spacing: 18

            Text {
                text: "Gallery"
                font: Theme.font("largeTitle")
                color: Theme.primaryText
            }

            Text {
                text: "Glass panels"
                font: Theme.font("title2")
                color: Theme.primaryText
            }

            Flow {
                width: parent.width
                spacing: 20

                Repeater {
                    model: page.model.panels

                    Item {
                        id: card
                        required property string title
                        required property string detail
                        required property real cornerRadius
                        required property bool interactive
                        required property real surfaceOpacity
                        required property bool moreTransparent
                        required property bool frosted

                        width: 250
                        height: 96

                        GlassPanel {
                            anchors.fill: parent
                            cornerRadius: card.cornerRadius
                            interactive: card.interactive
                            surfaceOpacity: card.surfaceOpacity
                            moreTransparent: card.moreTransparent
                            frosted: card.frosted
                            backdrop: page.field

                            Column {
                                x: 16
                                y: 16
                                width: parent.width - 32
                                spacing: 6

                                Text {
                                    text: card.title
                                    font: Theme.font("headline")
                                    color: Theme.primaryText
                                }
                                Text {
                                    width: parent.width
                                    text: card.detail
                                    font: Theme.font("caption")
                                    color: Theme.secondaryText
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                    }
                }
            }

            Text {
                text: "Accents"
                font: Theme.font("title2")
                color: Theme.primaryText
            }

            Row {
                spacing: 28

                Repeater {
                    model: page.model.accents

                    Column {
                        id: swatch
                        required property string modelData
                        spacing: 6

                        Row {
                            spacing: 4
                            Repeater {
                                model: [false, true]
                                Rectangle {
                                    required property bool modelData
                                    width: 34
                                    height: 34
                                    radius: 17
                                    color: Theme.accentColor(swatch.modelData, modelData)
                                    border.width: Theme.accentChoice === swatch.modelData ? 2 : 0
                                    border.color: Theme.primaryText
                                }
                            }
                        }
                        Text {
                            text: swatch.modelData
                            font: Theme.font("caption")
                            color: Theme.secondaryText
                        }
                    }
                }
            }

            Text {
                text: "Type"
                font: Theme.font("title2")
                color: Theme.primaryText
            }

            GlassPanel {
                width: parent.width
                height: typeColumn.implicitHeight + 32
                cornerRadius: 16
                backdrop: page.field

                Column {
                    id: typeColumn
                    x: 20
                    y: 16
                    spacing: 4

                    Repeater {
                        model: page.model.textStyles
                        Row {
                            required property string modelData
                            spacing: 16
                            Text {
                                width: 110
                                text: parent.modelData
                                font: Theme.font("caption")
                                color: Theme.tertiaryText
                                anchors.baseline: sample.baseline
                            }
                            Text {
                                id: sample
                                text: "Velmo plays your records"
                                font: Theme.font(parent.modelData)
                                color: Theme.primaryText
                            }
                        }
                    }
                    Row {
                        spacing: 16
                        Text {
                            width: 110
                            text: "digits"
                            font: Theme.font("caption")
                            color: Theme.tertiaryText
                            anchors.baseline: digits.baseline
                        }
                        Text {
                            id: digits
                            text: "1:11  4:44  10:08"
                            font: Theme.font("body", true)
                            color: Theme.secondaryText
                        }
                    }
                }
            }

            Row {
                spacing: 8
                Icon {
                    name: "square.grid.2x2"
                    size: 20
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Icons"
                    font: Theme.font("title2")
                    color: Theme.primaryText
                }
            }

            GlassPanel {
                width: parent.width
                height: iconGrid.implicitHeight + 32
                cornerRadius: 16
                moreTransparent: true

                Grid {
                    id: iconGrid
                    x: 16
                    y: 16
                    columns: Math.max(1, Math.floor((parent.width - 32) / 168))
                    rowSpacing: 10

                    Repeater {
                        model: page.model.symbols
                        Row {
                            required property string modelData
                            width: 168
                            spacing: 6
                            Icon {
                                name: parent.modelData
                                size: 20
                                color: Theme.accent
                                width: 22
                            }
                            Text {
                                width: 140
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.modelData
                                font: Theme.font("caption2")
                                color: Theme.secondaryText
                                elide: Text.ElideMiddle
                            }
                        }
                    }
                }
            }
        }
    }
}
