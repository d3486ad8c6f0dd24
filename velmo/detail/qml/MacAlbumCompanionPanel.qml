import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.Detail

// The album inspector beside the track list: the inspected track's title
// and artist, the close button, the mode's segments and the companion of the
// mode. The companion is made anew, with a fresh model, whenever the mode or
// the inspected track changes; the page owns every state.
Rectangle {
    id: panel

    required property MacAlbumDetailModel model
    readonly property Item companion: content.item

    color: Theme.dark ? Qt.rgba(0.11, 0.12, 0.15, 0.72) : Qt.rgba(0.98, 0.98, 0.99, 0.72)
    Accessible.role: Accessible.Grouping
    Accessible.name: "Album inspector"

    Column {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        topPadding: 14
        bottomPadding: 12
        leftPadding: 16
        rightPadding: 16
        spacing: 10

        Item {
            width: header.width - header.leftPadding - header.rightPadding
            height: Math.max(names.implicitHeight, close.height)
            Column {
                id: names
                anchors.left: parent.left
                anchors.right: close.left
                anchors.rightMargin: 10
                spacing: 2
                Text {
                    objectName: "albumInspector.title"
                    width: parent.width
                    text: panel.model.inspectedTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("headline").pixelSize
                    font.weight: Font.Bold
                    color: Theme.primaryText
                }
                Text {
                    objectName: "albumInspector.artist"
                    width: parent.width
                    text: panel.model.inspectedArtist
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.font("caption").pixelSize
                    color: Theme.secondaryText
                }
            }
            ToolButton {
                id: close
                objectName: "albumInspector.close"
                anchors.right: parent.right
                anchors.top: parent.top
                width: 24
                height: 24
                padding: 0
                hoverEnabled: true
                Accessible.name: "Close album inspector"
                ToolTip.visible: hovered
                ToolTip.text: "Close Inspector"
                ToolTip.delay: 600
                contentItem: Icon {
                    name: "xmark"
                    size: 13
                    color: close.visualFocus ? Theme.accent : Theme.secondaryText
                }
                background: Rectangle {
                    radius: 6
                    color: close.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.18) : "transparent"
                    border.width: close.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
                onClicked: panel.model.closeCompanion()
            }
        }

        // The segmented control over the modes that have a companion.
        Rectangle {
            id: segments
            objectName: "albumInspector.modes"
            visible: panel.model.modes.length > 0
            width: header.width - header.leftPadding - header.rightPadding
            height: 26
            radius: 7
            color: Qt.rgba(0.5, 0.5, 0.5, 0.16)
            Accessible.role: Accessible.PageTabList
            Accessible.name: "Album inspector"

            Row {
                anchors.fill: parent
                anchors.margins: 2
                Repeater {
                    model: panel.model.modes
                    delegate: Button {
                        id: segment
                        required property int index
                        required property string modelData
                        readonly property bool selected: panel.model.companionMode === modelData
                        objectName: "albumInspector.mode." + modelData
                        width: segments.width / Math.max(1, panel.model.modes.length) - 4 / panel.model.modes.length
                        height: parent.height
                        text: panel.model.modeTitles[index] ?? ""
                        checkable: false
                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        Accessible.checked: selected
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
                            color: segment.selected ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.16) : "white") : "transparent"
                            border.width: segment.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                        onClicked: panel.model.companionMode = modelData
                    }
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
    }

    // The companion, made anew for every "mode|libraryID".
    Loader {
        id: content
        objectName: "albumInspector.companion"
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        function rebuild() {
            content.source = ""
            if (panel.model.companionComponent.toString() !== "" && panel.model.companionModel)
                content.setSource(panel.model.companionComponent, { "model": panel.model.companionModel })
        }

        Connections {
            target: panel.model
            function onCompanionChanged() { content.rebuild() }
        }
        Component.onCompleted: rebuild()
    }
}
