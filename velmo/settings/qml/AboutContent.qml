import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design
import Velmo.Settings

// The about card: the running version and the way to the About sheet.
RowLayout {
    id: content

    required property MacSettingsView settings

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Text {
            objectName: "about.versionLine"
            text: content.settings.aboutVersionLine
            textFormat: Text.PlainText
            font: Theme.font("headline")
            color: Theme.primaryText
        }
        Text {
            Layout.fillWidth: true
            text: "Privacy, terms and open-source notices for this Linux build."
            font: Theme.font("callout")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    BorderedButton {
        objectName: "about.open"
        text: "About Velmo…"
        Accessible.name: text
        onClicked: content.settings.showingAbout = true
    }
}
