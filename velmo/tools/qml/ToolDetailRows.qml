import QtQuick
import Velmo.Design
import Velmo.Tools

// Label and value rows of a details section: the value right-aligned when it
// wraps, dividers between the rows.
Column {
    id: list

    required property DetailRowsModel rows

    Repeater {
        model: list.rows
        delegate: Item {
            id: row
            required property int index
            required property string label
            required property string value

            objectName: list.objectName + "." + index
            width: list.width
            height: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 22
            Accessible.role: Accessible.StaticText
            Accessible.name: label + ": " + value

            Text {
                id: labelText
                objectName: row.objectName + ".label"
                x: 16
                y: 11
                text: row.label
                textFormat: Text.PlainText
                font: Theme.font("body")
                color: Theme.primaryText
            }
            Text {
                id: valueText
                objectName: row.objectName + ".value"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.baseline: labelText.baseline
                width: Math.min(implicitWidth, parent.width - 32 - labelText.implicitWidth - 16)
                text: row.value
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
                font: Theme.font("body")
                color: Theme.secondaryText
            }
            Rectangle {
                visible: row.index < list.rows.count - 1
                x: 16
                anchors.bottom: parent.bottom
                width: parent.width - 16
                height: 1
                color: Theme.secondaryText
                opacity: 0.4 * 0.35
            }
        }
    }
}
