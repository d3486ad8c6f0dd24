import QtQuick
import QtQuick.Layouts
import Velmo.Design

// A thin rule between the rows of a panel.
Rectangle {
    property real strength: 0.4
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.primaryText
    opacity: 0.12 * strength / 0.4
}
