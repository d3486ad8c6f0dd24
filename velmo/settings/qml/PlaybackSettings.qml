import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The playback settings: continuity, equalizer, output and sleep timer.
ColumnLayout {
    id: view

    required property MacPlaybackSettingsModel model

    spacing: 18

    Component.onCompleted: model.refreshOutput()

    PlaybackPanel {
        objectName: "playback.continuity"
        Layout.fillWidth: true
        title: "Continuity"
        symbol: "infinity"

        SettingsToggleRow {
            Layout.fillWidth: true
            switchName: "playback.autoFollow"
            title: "Auto-Follow"
            subtitle: "Keep listening with similar music from your own library when Up Next ends."
            checked: view.model.autoFollowEnabled
            onToggled: (on) => view.model.autoFollowEnabled = on
        }
        PanelDivider {}
        SettingsToggleRow {
            Layout.fillWidth: true
            switchName: "playback.gapless"
            title: "Gapless playback"
            subtitle: "Sample-accurate transitions for same-format album tracks."
            checked: view.model.gaplessEnabled
            onToggled: (on) => view.model.gaplessEnabled = on
        }
        PanelDivider {}
        SettingsToggleRow {
            Layout.fillWidth: true
            switchName: "playback.crossfade"
            title: "Crossfade"
            subtitle: "Equal-power overlap replaces gapless for compatible consecutive tracks."
            checked: view.model.crossfadeEnabled
            onToggled: (on) => view.model.crossfadeEnabled = on
        }
        RowLayout {
            objectName: "playback.fadeLengthRow"
            visible: view.model.crossfadeEnabled
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: "Fade length"
                font: Theme.font("body")
                color: Theme.secondaryText
            }
            Slider {
                objectName: "playback.fadeLength"
                Layout.fillWidth: true
                from: 3
                to: 12
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: view.model.crossfadeDuration
                Accessible.name: "Fade length"
                onMoved: view.model.setCrossfadeDuration(value)
            }
            Text {
                Layout.preferredWidth: 30
                text: view.model.crossfadeText
                font: Theme.font("body", true)
                color: Theme.primaryText
            }
        }
    }

    PlaybackPanel {
        objectName: "playback.equalizer"
        Layout.fillWidth: true
        title: "Equalizer"
        symbol: "slider.vertical.3"

        SettingsToggleRow {
            Layout.fillWidth: true
            switchName: "playback.equalizerEnabled"
            title: "Equalizer"
            subtitle: "10-band EQ and preamp are applied live."
            checked: view.model.equalizerEnabled
            onToggled: (on) => view.model.equalizerEnabled = on
        }

        RowLayout {
            objectName: "playback.toneRow"
            Layout.fillWidth: true
            spacing: 20
            enabled: view.model.equalizerEnabled
            opacity: enabled ? 1 : 0.45

            Repeater {
                model: [
                    { name: "Bass", key: "bass" },
                    { name: "Treble", key: "treble" }
                ]
                delegate: ColumnLayout {
                    id: tone
                    required property var modelData
                    readonly property bool bass: modelData.key === "bass"
                    Layout.fillWidth: true
                    spacing: 5
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            text: tone.modelData.name
                            font: Theme.font("headline")
                            color: Theme.primaryText
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "playback." + tone.modelData.key + "Text"
                            text: tone.bass ? view.model.bassText : view.model.trebleText
                            font: Theme.font("body", true)
                            color: Theme.primaryText
                        }
                    }
                    GainSlider {
                        objectName: "playback." + tone.modelData.key
                        Layout.fillWidth: true
                        value: tone.bass ? view.model.bassGain : view.model.trebleGain
                        Accessible.name: tone.modelData.name
                        onUserMoved: (gain) => tone.bass ? view.model.setBassGain(gain) : view.model.setTrebleGain(gain)
                    }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: view.model.presetNames
                delegate: Button {
                    required property string modelData
                    required property int index
                    objectName: "playback.preset." + modelData
                    text: modelData
                    Accessible.name: modelData
                    onClicked: view.model.applyPreset(index)
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Accessible.name: "Equalizer bands"
            implicitHeight: bands.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            contentWidth: bands.implicitWidth

            Row {
                id: bands
                spacing: 10
                Repeater {
                    model: 10
                    delegate: Column {
                        id: band
                        required property int index
                        spacing: 5
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: view.model.bandTexts[band.index]
                            font: Theme.font("caption2", true)
                            color: Theme.primaryText
                        }
                        GainSlider {
                            objectName: "playback.band" + band.index
                            width: 68
                            value: view.model.bandGains[band.index]
                            Accessible.name: view.model.bandLabels[band.index] + " Hz"
                            onUserMoved: (gain) => view.model.setBandGain(band.index, gain)
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: view.model.bandLabels[band.index]
                            font: Theme.font("caption2")
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "playback.preampRow"
            Layout.fillWidth: true
            spacing: 10
            enabled: view.model.equalizerEnabled
            opacity: enabled ? 1 : 0.45
            Text {
                text: "Preamp"
                font: Theme.font("body")
                color: Theme.secondaryText
            }
            GainSlider {
                objectName: "playback.preamp"
                Layout.fillWidth: true
                value: view.model.preamp
                Accessible.name: "Preamp"
                onUserMoved: (gain) => view.model.setPreamp(gain)
            }
            Text {
                Layout.preferredWidth: 52
                text: view.model.preampText
                font: Theme.font("body", true)
                color: Theme.primaryText
            }
        }
    }

    PlaybackPanel {
        objectName: "playback.output"
        Layout.fillWidth: true
        title: "Output"
        symbol: "hifispeaker.2"

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    text: "Follow System Output"
                    font: Theme.font("headline")
                    color: Theme.primaryText
                }
                Text {
                    objectName: "playback.outputSubtitle"
                    Layout.fillWidth: true
                    text: view.model.outputSubtitle
                    textFormat: Text.PlainText
                    font: Theme.font("callout")
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                }
            }
            Icon {
                name: "checkmark.circle.fill"
                size: 18
                color: Theme.accent
            }
        }
        PanelDivider {}
        SettingsToggleRow {
            Layout.fillWidth: true
            switchName: "playback.matchSampleRate"
            title: "Prefer source sample rate"
            subtitle: "Ask the current system output to match each file. Unsupported devices fall back to the sound server's conversion."
            checked: view.model.matchSourceSampleRate
            onToggled: (on) => view.model.matchSourceSampleRate = on
        }
        PanelDivider {}
        SettingsToggleRow {
            Layout.fillWidth: true
            switchName: "playback.soundCheck"
            title: "Sound Check"
            subtitle: "Locally measured EBU R128 gain is preserved through EQ and crossfades."
            checked: view.model.soundCheckEnabled
            onToggled: (on) => view.model.soundCheckEnabled = on
        }
    }

    PlaybackPanel {
        objectName: "playback.sleepTimer"
        Layout.fillWidth: true
        title: "Sleep Timer"
        symbol: "moon.zzz"

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [15, 30, 60]
                delegate: Button {
                    required property int modelData
                    objectName: "playback.sleep" + modelData
                    text: modelData + " min"
                    Accessible.name: text
                    onClicked: view.model.setSleepTimer(modelData)
                }
            }
            BorderedButton {
                objectName: "playback.sleepEndOfTrack"
                text: "End of Track"
                Accessible.name: text
                onClicked: view.model.sleepAtEndOfTrack()
            }
            Item { Layout.fillWidth: true }
            BorderedButton {
                objectName: "playback.sleepCancel"
                visible: view.model.hasSleepTimer
                text: "Cancel"
                Accessible.name: text
                onClicked: view.model.cancelSleepTimer()
            }
        }
        Text {
            objectName: "playback.sleepStatus"
            visible: view.model.hasSleepTimer
            text: view.model.sleepStatus
            font: Theme.font("caption", true)
            color: Theme.secondaryText
        }
    }
}
