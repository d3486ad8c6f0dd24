import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Shell

// A setting's switch: its title and a line saying what it does on the
// leading side, the switch on the trailing side.
RowLayout {
    id: row

    required property string title
    property string subtitle
    property bool checked
    // The switch's own name for tests.
    property string switchName

    signal toggled(bool checked)

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3
        Text {
            Layout.fillWidth: true
            text: row.title
            font: Theme.font("headline")
            color: Theme.primaryText
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            visible: row.subtitle !== ""
            text: row.subtitle
            font: Theme.font("callout")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    Switch {
        objectName: row.switchName
        Layout.alignment: Qt.AlignVCenter
        checked: row.checked
        Accessible.name: row.title
        Accessible.description: row.subtitle
        onToggled: row.toggled(checked)
    }
}
