import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.PlayerViews

// The strip across the now-playing window: its name and the queue's, the
// inspector's segments, the mini player, the "More" menu (hidden while it
// has no item) and the share button (once a composer exists). It owns the
// "Artwork Animation" alert.
Rectangle {
    id: bar
    objectName: "topBar"

    required property NowPlayingViewModel view

    implicitHeight: 50
    color: Theme.dark ? Qt.rgba(0.07, 0.08, 0.11, 0.58) : Qt.rgba(1, 1, 1, 0.58)
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Now Playing"

    Row {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "waveform"
                size: 15
                color: Theme.secondaryText
            }
            Text {
                objectName: "topBar.title"
                anchors.verticalCenter: parent.verticalCenter
                text: "Now Playing"
                textFormat: Text.PlainText
                font: Theme.font("headline")
                color: Theme.secondaryText
            }
        }
        Text {
            objectName: "topBar.queueTitle"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.view.hasQueueTitle
            width: Math.min(implicitWidth, Math.max(0, trailing.x - leading.x - x - 24))
            text: bar.view.queueTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: Theme.font("caption").pixelSize
            font.weight: Font.DemiBold
            color: Theme.accent
        }
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            id: segments
            objectName: "topBar.inspector"
            anchors.verticalCenter: parent.verticalCenter
            width: 280
            height: 26
            radius: 7
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
            Accessible.role: Accessible.PageTabList
            Accessible.name: "Player inspector"

            Row {
                anchors.fill: parent
                anchors.margins: 2

                Repeater {
                    model: bar.view.inspectorModes

                    AbstractButton {
                        id: segment
                        required property int index
                        required property string modelData
                        readonly property bool selected: bar.view.inspectorMode === modelData
                        objectName: "topBar.inspector." + modelData
                        width: (segments.width - 4) / Math.max(1, bar.view.inspectorModes.length)
                        height: parent.height
                        checkable: true
                        checked: selected
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        text: bar.view.inspectorTitles[index] ?? ""
                        onClicked: bar.view.selectInspector(modelData)

                        background: Rectangle {
                            radius: 5
                            color: segment.selected ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.18) : "white") : "transparent"
                            border.width: segment.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                        contentItem: Text {
                            text: segment.text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("callout").pixelSize
                            font.weight: segment.selected ? Font.DemiBold : Font.Normal
                            color: Theme.primaryText
                        }
                    }
                }
            }
        }
        PlayerBarButton {
            objectName: "topBar.miniPlayer"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "rectangle.on.rectangle"
            tooltip: "Show Mini Player"
            accessibleName: "Show Mini Player"
            onClicked: bar.view.player.showMiniPlayer()
        }
        PlayerBarButton {
            id: moreButton
            objectName: "topBar.more"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.view.moreItems.length > 0
            symbol: "ellipsis"
            tooltip: "More"
            accessibleName: "More player actions"
            onClicked: moreMenu.popup(moreButton, 0, moreButton.height + 4)

            Menu {
                id: moreMenu
                objectName: "topBar.moreMenu"
                palette.highlight: Theme.accent
                palette.highlightedText: "white"
                palette.windowText: Theme.primaryText
                palette.text: Theme.primaryText
                palette.button: Theme.controlButton
                palette.window: Theme.controlWindow
                palette.base: Theme.controlBase

                Repeater {
                    model: bar.view.moreItems

                    MenuItem {
                        id: moreItem
                        required property int index
                        required property var modelData
                        readonly property bool divider: modelData.kind === "divider"
                        objectName: modelData.identifier !== "" ? modelData.identifier : "topBar.moreItem." + index
                        text: divider ? "" : modelData.title
                        enabled: modelData.enabled
                        height: divider ? 9 : implicitHeight
                        Accessible.name: text
                        onTriggered: bar.view.triggerMoreItem(index)

                        contentItem: Item {
                            implicitWidth: label.implicitWidth
                            implicitHeight: moreItem.divider ? 1 : label.implicitHeight
                            Rectangle {
                                visible: moreItem.divider
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                height: 1
                                color: Theme.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.14)
                            }
                            Text {
                                id: label
                                visible: !moreItem.divider
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                text: moreItem.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: moreItem.font
                                color: !moreItem.enabled ? Theme.secondaryText
                                       : moreItem.highlighted ? "white" : Theme.primaryText
                            }
                        }
                    }
                }
            }
        }
        PlayerBarButton {
            objectName: "topBar.share"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.view.shareComposer.toString() !== ""
            symbol: "square.and.arrow.up"
            tooltip: "Share Now Playing"
            accessibleName: "Share Now Playing"
            onClicked: bar.view.share()
        }
    }

    Dialog {
        objectName: "topBar.artworkAnimationAlert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Artwork Animation"
        visible: bar.view.artworkMotionError !== ""
        standardButtons: Dialog.Ok
        onClosed: bar.view.clearArtworkMotionError()

        Label {
            text: bar.view.artworkMotionError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }
}
