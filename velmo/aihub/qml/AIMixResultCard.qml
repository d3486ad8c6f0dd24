import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.Browse
import Velmo.ArtworkMotion
import Velmo.AIHub

// The mix on screen, drawn dark in either appearance: the library's artwork
// blurred behind a wash and the vinyl field, the cover, the caption, title,
// vibe and data note, the cover controls, Play, Save and Refine, and the
// track table.
Item {
    id: card
    objectName: "aiMixes.result"

    required property MacAIMixesViewModel model
    readonly property color primary: "white"
    readonly property color secondary: Qt.rgba(1, 1, 1, 0.66)
    readonly property color tertiary: Qt.rgba(1, 1, 1, 0.46)
    // The light appearance's accent is made for light ground.
    readonly property color accent: Theme.dark ? Theme.accent : Qt.lighter(Theme.accent, 1.5)

    implicitHeight: content.implicitHeight + 48
    height: implicitHeight

    Item {
        id: backdrop
        anchors.fill: parent
        enabled: false
        Accessible.ignored: true
        visible: false

        Rectangle {
            anchors.fill: parent
            color: "#15161c"
        }
        Image {
            objectName: "aiMixes.backdrop"
            anchors.fill: parent
            visible: card.model.backdropSource !== ""
            source: card.model.backdropSource
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectCrop
            scale: 1.12
            opacity: 0.56
        }
        ArtworkView {
            anchors.fill: parent
            visible: card.model.backdropSource === ""
            artworkKey: ""
            seed: card.model.resultTitle
            monogramSource: ""
            cornerRadius: 24
            borderOpacity: 0
            shadowed: false
            opacity: 0.56
        }
        LinearGradient {
            anchors.fill: parent
            start: Qt.point(0, 0)
            end: Qt.point(width, height)
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.3) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.7) }
            }
        }
        // The dark field whatever the window's appearance.
        VinylCanvas {
            anchors.fill: parent
            dark: true
            accent: Theme.accent
            opacity: 0.26
        }
    }
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: 24
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: backdrop
        maskSource: shape
        enabled: false
        Accessible.ignored: true
    }

    Column {
        id: content
        x: 24
        y: 24
        width: card.width - 48
        spacing: 22

        Row {
            width: parent.width
            spacing: 24

            ArtworkView {
                objectName: "aiMixes.cover"
                width: 216
                height: 216
                artworkKey: card.model.coverKey
                seed: card.model.resultTitle
                monogramSource: card.model.resultTitle
                cornerRadius: 18
            }

            Column {
                width: parent.width - 216 - parent.spacing
                height: Math.max(216, implicitHeight)
                spacing: 10

                Text {
                    objectName: "aiMixes.caption"
                    text: card.model.caption
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    font.weight: Font.Bold
                    color: card.accent
                }
                Text {
                    objectName: "aiMixes.title"
                    width: parent.width
                    text: card.model.resultTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 34
                    font.weight: Font.Bold
                    color: card.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "aiMixes.vibe"
                    width: parent.width
                    text: card.model.resultVibe
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title3").pixelSize
                    color: card.secondary
                }
                Text {
                    objectName: "aiMixes.summary"
                    width: parent.width
                    text: card.model.sharedDataSummary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font("caption")
                    color: card.tertiary
                }
                Row {
                    spacing: 8
                    GenerateCoverButton {
                        objectName: "aiMixes.createCover"
                        sheet: card.model.coverSheet
                        labelColor: card.primary
                        enabled: !card.model.working
                        onActivated: card.model.createCover()
                    }
                    BorderedButton {
                        objectName: "aiMixes.removeCover"
                        visible: card.model.hasCustomArtwork
                        text: "Remove Artwork"
                        size: Theme.font("caption").pixelSize
                        labelColor: card.primary
                        onClicked: card.model.removeCustomArtwork()
                    }
                }
                Item {
                    width: 1
                    height: 4
                }
                Row {
                    spacing: 10
                    AccentButton {
                        objectName: "aiMixes.play"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Play"
                        symbol: "play.fill"
                        onClicked: card.model.play()
                    }
                    BorderedButton {
                        objectName: "aiMixes.save"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.model.saveTitle
                        symbol: card.model.saveSymbol
                        labelColor: card.primary
                        enabled: !card.model.saved
                        onClicked: card.model.save()
                    }
                    BorderedButton {
                        objectName: "aiMixes.refine"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Refine"
                        symbol: "slider.horizontal.3"
                        labelColor: card.primary
                        onClicked: refineMenu.popup(0, height)

                        Menu {
                            id: refineMenu
                            objectName: "aiMixes.refineMenu"
                            MenuItem {
                                objectName: "aiMixes.refine.shorter"
                                text: "5 songs shorter"
                                enabled: card.model.canShorten
                                onTriggered: card.model.refineShorter()
                            }
                            MenuItem {
                                objectName: "aiMixes.refine.longer"
                                text: "5 songs longer"
                                onTriggered: card.model.refineLonger()
                            }
                            MenuSeparator {}
                            MenuItem {
                                objectName: "aiMixes.refine.adventure.0"
                                text: "Familiar"
                                onTriggered: card.model.refineAdventure(0)
                            }
                            MenuItem {
                                objectName: "aiMixes.refine.adventure.1"
                                text: "Balanced"
                                onTriggered: card.model.refineAdventure(1)
                            }
                            MenuItem {
                                objectName: "aiMixes.refine.adventure.2"
                                text: "Adventurous"
                                onTriggered: card.model.refineAdventure(2)
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: table.implicitHeight + 12
            radius: 18
            color: Qt.rgba(0.1, 0.1, 0.12, 0.46)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.1)
            AIMixTrackTable {
                id: table
                x: 14
                y: 6
                width: parent.width - 28
                model: card.model
                primary: card.primary
                secondary: card.secondary
                tertiary: card.tertiary
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
