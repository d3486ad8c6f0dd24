import QtQuick
import QtQuick.Controls
import Velmo.Design

// A segmented picker over `labels`; a click reports the segment's index.
Rectangle {
    id: segments

    property var labels: []
    property int current: 0
    property string name
    signal chosen(int index)

    implicitHeight: 28
    radius: 7
    color: Qt.rgba(0.5, 0.5, 0.5, 0.16)
    Accessible.role: Accessible.PageTabList
    Accessible.name: segments.name

    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            model: segments.labels
            delegate: Button {
                id: segment
                required property int index
                required property string modelData
                readonly property bool selected: segments.current === index
                objectName: segments.objectName + "." + modelData
                width: (segments.width - 4) / Math.max(1, segments.labels.length)
                height: parent.height
                text: modelData
                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.checked: selected
                onClicked: segments.chosen(index)
                contentItem: Text {
                    text: segment.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("callout").pixelSize
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: Theme.primaryText
                }
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.18) : "white") : "transparent"
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
            }
        }
    }
}
