import QtQuick
import Velmo.Design
import Velmo.AIHub

// The part of a hub screen that needs Google Gemini: `content` is made only
// while the gate lets it show; otherwise the setup card stands in its place
// as one block of the screen's column.
Item {
    id: gate

    required property MacAIGateModel model
    property Component content

    width: parent ? parent.width : implicitWidth
    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight

    Loader {
        id: loader
        width: gate.width
        sourceComponent: gate.model.usable ? gate.content : setupCard
    }

    Component {
        id: setupCard

        Item {
            objectName: "aiGate.setupCard"
            implicitHeight: Math.max(420, stack.implicitHeight)

            Column {
                id: stack
                anchors.centerIn: parent
                width: parent.width
                spacing: 14

                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: gate.model.symbol
                    size: 38
                    color: Theme.accent
                }
                Text {
                    objectName: "aiGate.title"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: gate.model.title
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("title2").pixelSize
                    font.weight: Font.Bold
                    color: Theme.primaryText
                }
                Text {
                    objectName: "aiGate.message"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(520, parent.width)
                    text: gate.model.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("body").pixelSize
                    color: Theme.secondaryText
                }
                AccentButton {
                    objectName: "aiGate.openSettings"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: gate.model.buttonTitle
                    onClicked: gate.model.openSettings()
                }
            }
        }
    }
}
