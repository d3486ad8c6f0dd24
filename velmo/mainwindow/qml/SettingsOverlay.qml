import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velmo.Design
import Velmo.MainWindow

// Settings inside the main window: a dimmed backdrop that closes it when
// clicked, and the settings panel centred, 32 from the sides and 24 from top
// and bottom, at most 920 × 760 and at least 540 × 500. Escape closes it,
// unless a sheet of the settings is in front. The settings window is made
// anew at each opening by the host the application hands in; without one
// the panel holds only its title.
Item {
    id: overlay
    objectName: "settingsOverlay"

    required property MainWindowView view
    // Makes the settings window (Velmo.Settings' MacSettingsHost), or null.
    property QtObject settingsHost: null
    readonly property bool shown: view.model.showingSettings
    readonly property size panelSize: view.settingsPanelSize(Qt.size(width, height))

    // It takes clicks from the moment it opens; fading out, it lets them through.
    visible: shown || opacity > 0
    enabled: shown
    opacity: shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 160; easing.type: Easing.InOutQuad }
    }

    onShownChanged: {
        if (shown && settingsHost)
            settingsHost.open()
    }
    onSettingsHostChanged: openIfShown()
    Component.onCompleted: openIfShown()
    function openIfShown() {
        if (shown && settingsHost && !settingsHost.view)
            settingsHost.open()
    }
    // Faded out: the window and its state go.
    onVisibleChanged: {
        if (!visible && settingsHost)
            settingsHost.close()
    }

    Connections {
        target: overlay.settingsHost ? overlay.settingsHost.view : null
        function onCloseRequested() { overlay.view.closeSettings() }
    }

    Shortcut {
        sequence: "Escape"
        enabled: overlay.shown && !(settingsContent.item && settingsContent.item.showsSheet)
        onActivated: overlay.view.closeSettings()
    }

    AbstractButton {
        objectName: "settings.backdrop"
        anchors.fill: parent
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.Button
        Accessible.name: "Close Settings"
        Accessible.description: "Dismisses Settings and returns to the library"
        onClicked: overlay.view.closeSettings()
        background: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.3)
        }
    }

    Item {
        id: panel
        objectName: "settings.panel"
        anchors.centerIn: parent
        width: overlay.panelSize.width
        height: overlay.panelSize.height
        scale: overlay.shown ? 1 : 0.98
        Behavior on scale {
            NumberAnimation { duration: 160; easing.type: Easing.InOutQuad }
        }

        RectangularGlow {
            x: 0
            y: 12
            width: panel.width
            height: panel.height
            glowRadius: 28
            spread: 0
            cornerRadius: 22 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.35)
        }

        Rectangle {
            anchors.fill: parent
            radius: 22
            color: Theme.controlWindow
        }

        // Clicks in the panel stay there.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        // The panel's rounded corners cut the window.
        Rectangle {
            id: panelShape
            anchors.fill: parent
            radius: 22
            visible: false
        }

        Loader {
            id: settingsContent
            objectName: "settings.content"
            anchors.fill: parent
            readonly property QtObject settingsView: overlay.settingsHost ? overlay.settingsHost.view : null
            layer.enabled: item !== null
            layer.effect: OpacityMask {
                maskSource: panelShape
            }
            onSettingsViewChanged: {
                if (settingsView)
                    setSource("qrc:/qt/qml/Velmo/Settings/SettingsWindow.qml", { model: settingsView })
                else
                    source = ""
            }
        }

        // Without a host: the settings' title alone.
        Text {
            objectName: "settings.title"
            visible: overlay.settingsHost === null
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: 28
            anchors.topMargin: 24
            text: "Settings"
            font: Qt.font({ family: Theme.font("largeTitle").family, pixelSize: Theme.font("largeTitle").pixelSize, weight: Font.Bold })
            color: Theme.primaryText
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Rectangle {
            anchors.fill: parent
            radius: 22
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.16)
        }
    }
}
