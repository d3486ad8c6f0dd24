import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Browse
import Velmo.AIHub

// The running station: cover, title, vibe and length, whether the player
// plays it ("Playing") or a way back to it ("Resume"), and its tracks with
// the ones already heard marked. A click on a track plays it.
GlassPanel {
    id: card
    objectName: "aiRadio.runningCard"

    required property MacAIRadioViewModel model

    cornerRadius: 22
    surfaceOpacity: 1
    moreTransparent: true
    implicitHeight: content.implicitHeight + 40

    Column {
        id: content
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12

        Row {
            width: parent.width
            spacing: 10

            ArtworkView {
                objectName: "aiRadio.runningCover"
                visible: card.model.runningCoverKey !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 72
                height: 72
                artworkKey: card.model.runningCoverKey
                seed: card.model.runningTitle
                monogramSource: card.model.runningTitle
                cornerRadius: 12
                shadowed: false
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - stateBox.width - parent.spacing
                spacing: 4
                Text {
                    objectName: "aiRadio.runningTitle"
                    width: parent.width
                    text: card.model.runningTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title2").pixelSize
                    font.weight: Font.Bold
                    color: Theme.primaryText
                }
                Text {
                    objectName: "aiRadio.runningVibe"
                    width: parent.width
                    text: card.model.runningVibe
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    color: Theme.secondaryText
                }
                Text {
                    objectName: "aiRadio.runningCount"
                    text: card.model.runningCountText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    color: Theme.tertiaryText
                }
            }
            Item {
                id: stateBox
                anchors.verticalCenter: parent.verticalCenter
                width: card.model.playsStation ? playing.implicitWidth : resume.implicitWidth
                height: card.model.playsStation ? playing.implicitHeight : resume.implicitHeight

                Row {
                    id: playing
                    objectName: "aiRadio.playing"
                    visible: card.model.playsStation
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "dot.radiowaves.left.and.right"
                        size: 15
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Playing"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("body").pixelSize
                        color: Theme.primaryText
                    }
                }
                AccentButton {
                    id: resume
                    objectName: "aiRadio.resume"
                    visible: !card.model.playsStation
                    text: "Resume"
                    onClicked: card.model.resume()
                }
            }
        }

        Column {
            width: parent.width

            Repeater {
                model: card.model.stationRows

                delegate: Column {
                    id: entry
                    required property int index
                    required property int number
                    required property string title
                    required property string artist
                    required property bool heard
                    required property string length

                    width: parent.width

                    AbstractButton {
                        objectName: "aiRadio.row." + entry.index
                        width: parent.width
                        padding: 0
                        topPadding: 8
                        bottomPadding: 8
                        Accessible.name: entry.title + ", " + entry.artist
                        onClicked: card.model.playRow(entry.index)

                        background: Rectangle {
                            radius: 6
                            color: parent.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
                            border.width: parent.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                        contentItem: Row {
                            spacing: 12
                            Text {
                                width: 24
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.number
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                font: Theme.font("caption", true)
                                color: Theme.tertiaryText
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - x - mark.width - time.width - 2 * parent.spacing
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: entry.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.font("callout").pixelSize
                                    font.weight: Font.Medium
                                    color: Theme.primaryText
                                }
                                Text {
                                    width: parent.width
                                    text: entry.artist
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.font("caption").pixelSize
                                    color: Theme.secondaryText
                                }
                            }
                            Item {
                                id: mark
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                Icon {
                                    visible: entry.heard
                                    anchors.centerIn: parent
                                    name: "checkmark.circle.fill"
                                    size: 14
                                    color: Theme.secondaryText
                                }
                                MouseArea {
                                    id: markHover
                                    anchors.fill: parent
                                    enabled: entry.heard
                                    hoverEnabled: true
                                    acceptedButtons: Qt.NoButton
                                }
                                ToolTip.visible: markHover.containsMouse
                                ToolTip.text: "Already heard in this station"
                            }
                            Text {
                                id: time
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.length
                                textFormat: Text.PlainText
                                font: Theme.font("caption", true)
                                color: Theme.tertiaryText
                            }
                        }
                    }
                    Rectangle {
                        visible: entry.index < card.model.stationRows.count - 1
                        width: parent.width
                        height: 1
                        color: Theme.secondaryText
                        opacity: 0.4 * 0.35
                    }
                }
            }
        }
    }
}
