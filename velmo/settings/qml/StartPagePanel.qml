import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The first section shown at start-up.
ColumnLayout {
    id: panel

    required property MacSettingsView settings

    spacing: 14

    ColumnLayout {
        spacing: 5
        Text {
            text: "Open app to"
            font: Theme.font("headline")
            color: Theme.primaryText
        }
        Text {
            text: "Choose the first section shown when Velmo starts."
            font: Theme.font("callout")
            color: Theme.secondaryText
        }
    }

    MenuField {
        objectName: "startPage.picker"
        Layout.preferredWidth: 200
        model: panel.settings.startDestinations
        // A stored text that names no section matches no option.
        currentIndex: panel.settings.startDestinations.indexOf(panel.settings.startupDestination)
        displayText: currentIndex < 0 ? "" : currentText
        Accessible.name: "Open app to"
        onActivated: (index) => panel.settings.startupDestination = panel.settings.startDestinations[index]
    }
}
