import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velmo.Shell
import Velmo.MainWindow

// Settings inside the main window: a dimmed backdrop that closes it when
// clicked, and the settings panel centred, 32 from the sides and 24 from top
// and bottom, at most 920 × 760 and at least 540 × 500. Escape closes it.
Item {
    id: overlay
    objectName: "settingsOverlay"

    required property MainWindowView view
    readonly property bool shown: view.model.showingSettings
    readonly property size panelSize: view.settingsPanelSize(Qt.size(width, height))

    // It takes clicks from the moment it opens; fading out, it lets them through.
    visible: shown || opacity > 0
    enabled: shown
    opacity: shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 160; easing.type: Easing.InOutQuad }
    }

    Shortcut {
        sequence: "Escape"
        enabled: overlay.shown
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

        // The settings view's place: its title until it exists.
        Text {
            objectName: "settings.title"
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
