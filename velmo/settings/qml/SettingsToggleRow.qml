import QtQuick
import QtQuick.Controls
import Velmo.Design

// A setting's switch: its title and a line saying what it does on the
// leading side, the switch on the trailing side, centred on each other.
Item {
    id: row

    required property string title
    property string subtitle
    property bool checked
    // The switch's own name for tests.
    property string switchName

    signal toggled(bool checked)

    implicitWidth: texts.implicitWidth + 12 + toggle.implicitWidth
    implicitHeight: Math.max(texts.implicitHeight, toggle.implicitHeight)

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            width: parent.width
            text: row.title
            font: Theme.font("headline")
            color: Theme.primaryText
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: row.subtitle !== ""
            text: row.subtitle
            font: Theme.font("callout")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    ToggleSwitch {
        id: toggle
        objectName: row.switchName
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        Accessible.name: row.title
        Accessible.description: row.subtitle
        onToggled: row.toggled(checked)
    }
}
