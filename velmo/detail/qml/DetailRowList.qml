import QtQuick
import Velmo.Design
import Velmo.Detail
import Velmo.Tools

// Label and value rows with dividers between them.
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
            height: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 20
            Accessible.role: Accessible.StaticText
            Accessible.name: label + ": " + value

            Text {
                id: labelText
                objectName: row.objectName + ".label"
                x: 14
                y: 10
                text: row.label
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.primaryText
            }
            Text {
                id: valueText
                objectName: row.objectName + ".value"
                anchors.right: parent.right
                anchors.rightMargin: 14
                y: 10
                width: Math.min(implicitWidth, parent.width - 28 - labelText.implicitWidth - 12)
                text: row.value
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
                font: Theme.font("callout")
                color: Theme.secondaryText
            }
            Rectangle {
                visible: row.index < list.rows.count - 1
                x: 14
                anchors.bottom: parent.bottom
                width: parent.width - 14
                height: 1
                color: Theme.secondaryText
                opacity: 0.4 * 0.35
            }
        }
    }
}
