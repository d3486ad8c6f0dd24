import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The appearance card: the look, the accent, the window icon and the
// visualiser switch.
ColumnLayout {
    id: content

    required property MacSettingsView settings
    readonly property MacAppearanceSettingsModel model: settings.appearance

    spacing: 14

    Row {
        objectName: "appearance.picker"
        spacing: 4
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Appearance"
        Repeater {
            model: content.model.appearanceLabels
            delegate: Button {
                id: segment
                required property string modelData
                required property int index
                objectName: "appearance." + modelData
                checkable: true
                checked: content.model.appearanceIndex === index
                text: modelData
                icon.width: 0
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                Accessible.name: modelData
                background: Rectangle {
                    radius: 7
                    color: segment.checked ? Theme.accent
                        : segment.down ? Qt.rgba(0.5, 0.5, 0.5, 0.3) : Theme.controlButton
                    border.width: 1
                    border.color: segment.visualFocus ? Theme.accent : Qt.rgba(0.5, 0.5, 0.5, 0.35)
                }
                contentItem: Row {
                    spacing: 6
                    Icon {
                        name: content.model.appearanceSymbols[segment.index]
                        size: 14
                        color: segment.checked ? "white" : Theme.primaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: segment.modelData
                        font: Theme.font("body")
                        color: segment.checked ? "white" : Theme.primaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onClicked: content.model.appearanceIndex = index
            }
        }
    }

    PanelDivider {}

    Text {
        text: "Accent colour"
        font: Theme.font("headline")
        color: Theme.primaryText
    }

    GridLayout {
        Layout.fillWidth: true
        columns: Math.max(1, Math.floor((content.width + 10) / 130))
        columnSpacing: 10
        rowSpacing: 10
        Repeater {
            model: content.model.accents
            delegate: AbstractButton {
                id: swatch
                required property string label
                required property color lightColor
                required property color darkColor
                required property bool selected
                required property int index
                objectName: "accent." + label
                Layout.fillWidth: true
                Layout.minimumWidth: 120
                implicitHeight: 36
                Accessible.role: Accessible.RadioButton
                Accessible.name: label
                Accessible.checked: selected
                onClicked: content.model.chooseAccent(index)
                background: GlassPanel {
                    cornerRadius: 18
                    interactive: true
                    surfaceOpacity: 1
                    moreTransparent: true
                }
                contentItem: RowLayout {
                    spacing: 8
                    Rectangle {
                        Layout.leftMargin: 11
                        width: 14
                        height: 14
                        radius: 7
                        color: Theme.dark ? swatch.darkColor : swatch.lightColor
                    }
                    Text {
                        text: swatch.label
                        font: Theme.font("body")
                        color: Theme.primaryText
                    }
                    Item { Layout.fillWidth: true }
                    Icon {
                        objectName: "accent." + swatch.label + ".checkmark"
                        Layout.rightMargin: 11
                        visible: swatch.selected
                        name: "checkmark"
                        size: 14
                    }
                }
            }
        }
    }

    PanelDivider {}

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "appearance.iconMatches"
        title: "Match app icon to accent"
        subtitle: "Update the Velmo window icon while the app is running to match your accent colour."
        checked: content.settings.appIconMatchesTheme
        onToggled: (on) => content.settings.appIconMatchesTheme = on
    }

    Button {
        objectName: "appearance.restoreIcon"
        text: "Restore Standard Icon"
        icon.width: 0
        Accessible.name: text
        Accessible.description: "Turns off accent matching and restores the original Velmo app icon"
        contentItem: Row {
            spacing: 6
            Icon {
                name: "arrow.counterclockwise"
                size: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Restore Standard Icon"
                font: Theme.font("body")
                color: Theme.primaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onClicked: content.model.restoreStandardIcon()
    }

    PanelDivider {}

    SettingsToggleRow {
        Layout.fillWidth: true
        switchName: "appearance.visualiser"
        title: "Now Playing visualiser"
        subtitle: "Show the same subtle animated EQ pulse as iPhone and iPad while music is playing."
        checked: content.settings.eqVisualizer
        onToggled: (on) => content.settings.eqVisualizer = on
    }
}
