import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Design

// One way of adding music: its accent symbol, title and line, and a chevron;
// the whole row takes the click. Dimmed and deaf while disabled.
AbstractButton {
    id: row

    required property string title
    required property string subtitle
    required property string symbol

    Layout.fillWidth: true
    topPadding: 13
    bottomPadding: 13
    opacity: enabled ? 1 : 0.45
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle

    background: Rectangle {
        radius: 8
        color: Theme.primaryText
        opacity: row.down ? 0.08 : (row.hovered ? 0.04 : 0)
    }

    contentItem: RowLayout {
        spacing: 14
        Icon {
            name: row.symbol
            size: 22
            font.weight: Font.DemiBold
            color: Theme.accent
            Layout.preferredWidth: 38
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: row.title
                font: Theme.font("headline")
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: row.subtitle
                font: Theme.font("callout")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        Icon {
            Layout.leftMargin: 12
            name: "chevron.right"
            size: 11
            font.weight: Font.Bold
            color: Theme.tertiaryText
        }
    }
}
