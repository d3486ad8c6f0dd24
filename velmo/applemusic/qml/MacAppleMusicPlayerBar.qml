import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.AppleMusic

// The Apple Music transport bar: a glass capsule at most 840 wide and 50
// high with the transport, the song that plays, the progress and the
// stream's variant. The slider seeks on the user's moves only.
Item {
    id: bar
    objectName: "appleMusicPlayerBar"

    required property MacAppleMusicPlayerBarModel model

    implicitHeight: 50
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Apple Music Player"

    GlassPanel {
        id: capsule
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(840, bar.width - 28)
        height: 50
        cornerRadius: 25
        interactive: true
        surfaceOpacity: 0.92

        RowLayout {
            x: 14
            width: capsule.width - 28
            height: capsule.height
            spacing: 12

            Row {
                Layout.alignment: Qt.AlignVCenter
                spacing: 8

                AppleMusicTransportButton {
                    objectName: "appleMusicPlayerBar.shuffle"
                    text: "Shuffle"
                    symbol: "shuffle"
                    tint: bar.model.shuffleAccented ? Theme.accent : Theme.secondaryText
                    onClicked: bar.model.toggleShuffle()
                }
                AppleMusicTransportButton {
                    objectName: "appleMusicPlayerBar.previous"
                    text: "Previous"
                    symbol: "backward.fill"
                    onClicked: bar.model.previous()
                }
                AppleMusicTransportButton {
                    objectName: "appleMusicPlayerBar.playPause"
                    text: bar.model.playPauseName
                    symbol: bar.model.playPauseSymbol
                    symbolSize: 20
                    tint: Theme.accent
                    onClicked: bar.model.togglePlayPause()
                }
                AppleMusicTransportButton {
                    objectName: "appleMusicPlayerBar.next"
                    text: "Next"
                    symbol: "forward.fill"
                    onClicked: bar.model.next()
                }
                AppleMusicTransportButton {
                    objectName: "appleMusicPlayerBar.repeat"
                    text: bar.model.repeatName
                    symbol: bar.model.repeatSymbol
                    tint: bar.model.repeatAccented ? Theme.accent : Theme.secondaryText
                    onClicked: bar.model.cycleRepeatMode()
                }
            }

            Row {
                Layout.alignment: Qt.AlignVCenter
                spacing: 10

                MacAppleMusicArtwork {
                    anchors.verticalCenter: parent.verticalCenter
                    artworkTemplate: bar.model.artworkTemplate
                    size: 36
                    cornerRadius: 7
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 180
                    spacing: 2

                    Text {
                        objectName: "appleMusicPlayerBar.title"
                        width: parent.width
                        text: bar.model.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Qt.font({ family: Theme.font("callout").family,
                                        pixelSize: Theme.font("callout").pixelSize, weight: Font.DemiBold })
                        color: Theme.primaryText
                    }
                    Text {
                        objectName: "appleMusicPlayerBar.subtitle"
                        width: parent.width
                        text: bar.model.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.font("caption")
                        color: Theme.secondaryText
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignVCenter
                spacing: 7

                Text {
                    objectName: "appleMusicPlayerBar.elapsed"
                    text: bar.model.elapsedText
                    font: Theme.font("caption2", true)
                    color: Theme.secondaryText
                }
                Slider {
                    id: slider
                    objectName: "appleMusicPlayerBar.slider"
                    Layout.minimumWidth: 130
                    Layout.preferredWidth: 190
                    Layout.maximumWidth: 230
                    Layout.fillWidth: true
                    from: 0
                    to: bar.model.sliderUpper
                    stepSize: 0
                    live: true
                    implicitHeight: 18
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Position"
                    // A tick of the monitor moves the knob; only the user's
                    // moves seek.
                    onMoved: bar.model.seek(value)

                    Binding on value {
                        value: bar.model.elapsed
                        when: !slider.pressed
                        restoreMode: Binding.RestoreNone
                    }

                    background: Rectangle {
                        x: slider.leftPadding
                        y: slider.topPadding + (slider.availableHeight - height) / 2
                        width: slider.availableWidth
                        height: 4
                        radius: 2
                        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.14)

                        Rectangle {
                            width: slider.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: Theme.accent
                        }
                    }
                    handle: Rectangle {
                        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                        y: slider.topPadding + (slider.availableHeight - height) / 2
                        width: 12
                        height: 12
                        radius: 6
                        color: Theme.dark ? "#e9ebef" : "white"
                        border.width: slider.visualFocus ? 2 : 1
                        border.color: slider.visualFocus ? Theme.accent
                            : (Theme.dark ? Qt.rgba(0, 0, 0, 0.5) : Qt.rgba(0, 0, 0, 0.22))
                    }
                }
                Text {
                    objectName: "appleMusicPlayerBar.remaining"
                    text: bar.model.remainingText
                    font: Theme.font("caption2", true)
                    color: Theme.secondaryText
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 4
            }

            Row {
                objectName: "appleMusicPlayerBar.variant"
                Layout.alignment: Qt.AlignVCenter
                spacing: 4

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "apple.logo"
                    size: 13
                    color: Theme.secondaryText
                }
                Text {
                    objectName: "appleMusicPlayerBar.variantLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.model.audioVariantLabel
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    font: Theme.font("caption")
                    color: Theme.secondaryText
                }
            }
        }
    }
}
