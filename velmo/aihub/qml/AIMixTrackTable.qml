import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.AIHub

// The mix's tracks: number, title and artist, the model's reason on hover,
// the length and a menu to replace a track, ask for more like it or for
// less of its artist. A click on a row plays the mix from there.
Column {
    id: table
    objectName: "aiMixes.table"

    required property MacAIMixesViewModel model
    property color primary
    property color secondary
    property color tertiary

    Repeater {
        model: table.model.rows

        delegate: Column {
            id: entry
            required property int index
            required property int number
            required property string title
            required property string artist
            required property string reason
            required property string length
            required property bool divider
            required property string lessTitle

            width: table.width

            AbstractButton {
                objectName: "aiMixes.row." + entry.index
                width: parent.width
                padding: 0
                topPadding: 8
                bottomPadding: 8
                hoverEnabled: true
                Accessible.name: entry.title + ", " + entry.artist
                onClicked: table.model.playRow(entry.index)

                background: Rectangle {
                    radius: 6
                    color: parent.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                    border.width: parent.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
                contentItem: Row {
                    spacing: 12
                    Text {
                        width: 24
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.number
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("caption").pixelSize
                        color: table.tertiary
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24 - (reasonIcon.visible ? reasonIcon.width + parent.spacing : 0)
                               - lengthText.width - menuButton.width - 3 * parent.spacing
                        spacing: 2
                        Text {
                            width: parent.width
                            text: entry.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.font("callout").pixelSize
                            font.weight: Font.Medium
                            color: table.primary
                        }
                        Text {
                            width: parent.width
                            text: entry.artist
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.font("caption")
                            color: table.secondary
                        }
                    }
                    Icon {
                        id: reasonIcon
                        objectName: "aiMixes.reason." + entry.index
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.reason !== ""
                        name: "info.circle"
                        size: 14
                        color: table.secondary
                        Accessible.name: entry.reason
                        HoverHandler { id: reasonHover }
                        ToolTip.visible: reasonHover.hovered
                        ToolTip.text: entry.reason
                        ToolTip.delay: 400
                    }
                    Text {
                        id: lengthText
                        objectName: "aiMixes.length." + entry.index
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.length
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.font("caption").pixelSize
                        color: table.tertiary
                    }
                    BorderedButton {
                        id: menuButton
                        objectName: "aiMixes.rowMenu." + entry.index
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "ellipsis"
                        help: "Track actions"
                        labelColor: table.secondary
                        background.opacity: visualFocus || hovered ? 1 : 0
                        onClicked: rowMenu.popup(0, height)

                        Menu {
                            id: rowMenu
                            MenuItem {
                                objectName: "aiMixes.replace." + entry.index
                                text: "Replace Track"
                                onTriggered: table.model.replaceTrack(entry.index)
                            }
                            MenuItem {
                                objectName: "aiMixes.moreLike." + entry.index
                                text: "More Like This"
                                onTriggered: table.model.moreLikeTrack(entry.index)
                            }
                            MenuItem {
                                objectName: "aiMixes.less." + entry.index
                                text: entry.lessTitle
                                onTriggered: table.model.lessArtist(entry.index)
                            }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "aiMixes.divider." + entry.index
                visible: entry.divider
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.25)
                opacity: 0.4
            }
        }
    }
}
