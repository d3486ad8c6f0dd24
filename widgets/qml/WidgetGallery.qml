import QtQuick
import Velmo.Widgets

// Every kind in every family, drawn from its snapshot; a click places one.
Rectangle {
    id: gallery

    required property var host
    readonly property var items: host.galleryItems()

    color: WidgetPalette.surface

    Flickable {
        anchors.fill: parent
        contentHeight: flow.height + 48
        clip: true
        Flow {
            id: flow
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 24
            Repeater {
                model: gallery.items
                Column {
                    required property var modelData
                    spacing: 6
                    WidgetContent {
                        width: modelData.width
                        height: modelData.height
                        kind: modelData.kind
                        display: modelData.display
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: gallery.host.placeFromGallery(modelData.kind, modelData.family)
                        }
                    }
                    Text {
                        text: modelData.name
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: modelData.width
                        text: modelData.description
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 11
                    }
                }
            }
        }
    }
}
